// SPDX-License-Identifier: GPL-3.0-or-later
// What the window keeps between runs only when the operator asks: fields
// and layout, in settings kept in a folder of the test's own; off (and on a
// first start) every run starts as designed.
#include <QtTest>

#include "cockpit.h"
#include "detachable_view.h"
#include "support/console_fixture.h"
#include "window_memory.h"

#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

// Plays out successive runs of the console window: a fixture together with a WindowMemory over its
// form is one run, and leaving the scope ends it. What passes from one run to the next goes only
// through QSettings. initTestCase has to come first, since it points those settings at the
// temporary folder; init then empties them before each test, so no test sees another's. The two
// longer tests go through three runs: switch remembering on, find the values again and switch it
// off, then find the designed state.
class TestWindowMemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { QSettings().clear(); }
    void firstStartIsTheDesign();
    void fieldsKeptOnlyWhenAsked();
    void layoutKeptOnlyWhenAsked();

private:
    QTemporaryDir m_settingsFolder;
};

void TestWindowMemory::initTestCase()
{
    QVERIFY(m_settingsFolder.isValid());
    // QSettings() finds its file through the organization name, so this is set before init() makes
    // the first one.
    QCoreApplication::setOrganizationName(QStringLiteral("cardconsole-test"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsFolder.path());
}

void TestWindowMemory::firstStartIsTheDesign()
{
    ConsoleFixture console;
    WindowMemory memory(console.form);
    QVERIFY(!memory.remembersFields());
    QVERIFY(!memory.remembersLayout());
    QCOMPARE(console.field("Edit3")->text(), QStringLiteral("8111"));
    QCOMPARE(console.field("Edit5")->text(), QString());
    QCOMPARE(console.field("Edit4")->text(), QStringLiteral("01"));
    QCOMPARE(console.form.size(), QSize(585, 374));
}

void TestWindowMemory::fieldsKeptOnlyWhenAsked()
{
    {
        ConsoleFixture console;
        auto *memory = new WindowMemory(console.form);
        console.setField("Edit3", QStringLiteral("9000"));  // typed before it was asked: kept when asked
        memory->setRemembersFields(true);
        // Edit3 was filled in before the switch, these two after it, so both ways of keeping a
        // value are covered.
        console.setField("Edit5", QStringLiteral("1234567890"));
        console.setField("Edit4", QStringLiteral("07"));
        console.setField("Edit1", QStringLiteral("free text is not kept"));
    }
    QSettings settings;
    // Brings the object level with the file on disk before stat looks at it.
    settings.sync();
    struct stat status {};
    QCOMPARE(::stat(qPrintable(settings.fileName()), &status), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
    QCOMPARE(status.st_mode & 0777, 0600u);  // it holds a card number
    {
        ConsoleFixture console;
        auto *memory = new WindowMemory(console.form);
        QCOMPARE(console.field("Edit3")->text(), QStringLiteral("9000"));
        QCOMPARE(console.field("Edit5")->text(), QStringLiteral("1234567890"));
        QCOMPARE(console.field("Edit4")->text(), QStringLiteral("07"));
        QCOMPARE(console.field("Edit1")->text(), QString());
        // The restored port must reach the session as well, not just the text box.
        QCOMPARE(console.form.session().field(OperatorField::Port), QStringLiteral("9000"));
        memory->setRemembersFields(false);
    }
    ConsoleFixture console;
    new WindowMemory(console.form);
    QCOMPARE(console.field("Edit3")->text(), QStringLiteral("8111"));
    QCOMPARE(console.field("Edit5")->text(), QString());
    settings.sync();
    QVERIFY(!settings.contains(QStringLiteral("fields/approvedCard")));
}

void TestWindowMemory::layoutKeptOnlyWhenAsked()
{
    {
        ConsoleFixture console;
        // Resized before the memory exists, so the kept size cannot depend on it having seen the
        // resize.
        console.form.resize(800, 600);
        auto *memory = new WindowMemory(console.form);
        memory->setRemembersLayout(true);
        console.form.cockpit().detachableProtocolView().detach();
        console.form.close();
    }
    {
        ConsoleFixture console;
        auto *memory = new WindowMemory(console.form);
        QCOMPARE(console.form.size(), QSize(800, 600));
        QVERIFY(console.form.cockpit().detachableProtocolView().isDetached());
        // Switched off while the window is still large and the view detached: the close that
        // follows must not store them again.
        memory->setRemembersLayout(false);
        console.form.close();
    }
    ConsoleFixture console;
    new WindowMemory(console.form);
    QCOMPARE(console.form.size(), QSize(585, 374));
    QVERIFY(!console.form.cockpit().detachableProtocolView().isDetached());
}

QTEST_MAIN(TestWindowMemory)
#include "test_window_memory.moc"
