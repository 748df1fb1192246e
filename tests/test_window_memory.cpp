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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the code under test writes to standard error meanwhile, as the
// operator's terminal would get it.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        if (!m_file.open())
            qFatal("no temporary file");
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    QString written()
    {
        restore();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

}  // namespace

class TestWindowMemory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { QSettings().clear(); }
    void firstStartIsTheDesign();
    void fieldsKeptOnlyWhenAsked();
    void layoutKeptOnlyWhenAsked();
    void keptValuesOnlyAsTyped_data();
    void keptValuesOnlyAsTyped();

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

void TestWindowMemory::keptValuesOnlyAsTyped_data()
{
    QTest::addColumn<QByteArray>("line");    // a line of the [fields] group, as another program left it
    QTest::addColumn<QString>("edit");       // the field it is for
    QTest::addColumn<QString>("shown");      // what the field starts with
    QTest::addColumn<QString>("complaint");  // the one line on standard error, or empty
    QTest::newRow("a card number that fits") << QByteArray("approvedCard=1234567890") << "Edit5"
                                             << "1234567890"
                                             << "";
    QTest::newRow("a card number of 30 characters")
        << QByteArray("approvedCard=123456789012345678901234567890") << "Edit5"
        << ""
        << "fields/approvedCard in %1 is not what its field takes (30 characters, more than the 10 it takes)";
    QTest::newRow("a port of 5 MB") << "port=" + QByteArray(5 << 20, '9') << "Edit3"
                                    << "8111"
                                    << "fields/port in %1 is not what its field takes (5242880 characters, more "
                                       "than the 32767 it takes)";
    QTest::newRow("a device ID with a bell") << QByteArray("deviceId=\"0\\a\"") << "Edit4"
                                             << "01"
                                             << "fields/deviceId in %1 is not what its field takes (a control "
                                                "character, U+0007, which no key types)";
    QTest::newRow("a list, not a text") << QByteArray("port=1, 2") << "Edit3"
                                        << "8111"
                                        << "fields/port in %1 is not what its field takes (not a text)";
}

// The settings file written by hand, as a damaged or hand-edited one would
// be: what does not fit its field is left out with one line, and that field
// alone starts as designed.
void TestWindowMemory::keptValuesOnlyAsTyped()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, edit);
    QFETCH(QString, shown);
    QFETCH(QString, complaint);
    const QString path = QSettings().fileName();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[window]\nrememberFields=true\n\n[fields]\ndeviceId=07\n" + line + '\n');
    file.close();

    StandardErrorCapture standardError;
    ConsoleFixture console;
    new WindowMemory(console.form);
    const QString written = standardError.written();
    QCOMPARE(console.field(edit.toLatin1().constData())->text(), shown);
    if (edit != "Edit4")
        QCOMPARE(console.field("Edit4")->text(), QStringLiteral("07"));  // the others are given back
    // The toolkit may add notes of its own; the console's is one whole line.
    QCOMPARE(written.count(QStringLiteral("cardconsole: ")), complaint.isEmpty() ? 0 : 1);
    if (!complaint.isEmpty())
        QVERIFY2(
            written.contains("cardconsole: " + complaint.arg(path) + " and is ignored; the field starts as designed\n"),
            qPrintable(written.left(500)));
}

QTEST_MAIN(TestWindowMemory)
#include "test_window_memory.moc"
