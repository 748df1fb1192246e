// SPDX-License-Identifier: GPL-3.0-or-later
// The window's reply faults: "Reply Faults..." in Protocol View's menu, its
// dialog setting and clearing them, and the title saying so while any is
// set; the designed title and replies once they are cleared.
#include <QtTest>

#include "reply_faults_dialog.h"
#include "support/console_fixture.h"
#include "support/context_menu.h"
#include "support/wire.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTranslator>

using namespace loopback;
using namespace std::chrono_literals;

namespace {

const QString designedTitle = QStringLiteral("Zelbrin-zeze Server Socket Operation Test2-Trevasco ");
// A card report from device 01 for card 1234567890, and the reject that
// answers it (checks worked out by hand).
const char *const report01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
const char *const reject01 = "02 06 30 31 46 32 37 33";

// Right-clicks the view and picks `item` in the menu's own loop; returns
// the menu's item texts.
QStringList useMenu(LogView &view, const QString &item)
{
    QStringList texts;
    useContextMenu(view.viewport(), item, [&](QAction *action) { texts << action->text(); });
    return texts;
}

// A language in which one refusal of the fault words reads otherwise.
class OneRefusalTranslated : public QTranslator {
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "ReplyFault") == 0
            && qstrcmp(sourceText, "id takes two characters of one byte each, not %1") == 0)
            return QStringLiteral("id는 1바이트 문자 두 개를 받습니다: %1이(가) 아닙니다");
        return {};
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

class TestReplyFaultsWindow : public QObject {
    Q_OBJECT
private slots:
    void dialogSetsAndClears();
    void typedMistakesAreShown_data();
    void typedMistakesAreShown();
    void mistakesAreShownInTheWindowsLanguage();
    void removesOneFault();
};

void TestReplyFaultsWindow::dialogSetsAndClears()
{
    ConsoleFixture console;
    const int port = console.listen();
    QCOMPARE(console.form.windowTitle(), designedTitle);
    QVERIFY(!useMenu(*console.control<LogView>("Memo2"), QString()).contains("Reply Faults..."));
    QVERIFY(useMenu(*console.control<LogView>("Memo1"), "Reply Faults...").contains("Reply Faults..."));
    ReplyFaultsDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = console.form.findChild<ReplyFaultsDialog *>()) && dialog->isVisible());

    auto *fault = dialog->findChild<QLineEdit *>("fault");
    auto *set = dialog->findChild<QPushButton *>("set");
    auto *faults = dialog->findChild<QListWidget *>("faults");
    fault->setText("check  for 127.0.0.1");
    QVERIFY(set->isEnabled());
    set->click();
    QCOMPARE(fault->text(), QString());
    QCOMPARE(faults->count(), 1);
    QCOMPARE(faults->item(0)->text(), "check for 127.0.0.1");
    QCOMPARE(console.form.windowTitle(), designedTitle + "[reply faults set: 1]");
    QCOMPARE(console.protocolLines.last(), "fault set: check for 127.0.0.1");

    DeviceLink device = console.device(port, "127.0.0.1");
    device.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire("02 06 30 31 46 32 37 34"));

    dialog->findChild<QPushButton *>("clear")->click();
    QCOMPARE(faults->count(), 0);
    QCOMPARE(console.form.windowTitle(), designedTitle);
    device.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(reject01));
    QTRY_COMPARE(console.protocolLines.last(), QStringLiteral("Send-->: %1 ").arg(reject01));
    QVERIFY(console.failures.isEmpty());
}

void TestReplyFaultsWindow::typedMistakesAreShown_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("settable");
    QTest::newRow("nothing") << ""
                             << "" << false;
    QTest::newRow("good") << "split 2 50 next 3"
                          << "" << true;
    QTest::newRow("unknown")
        << "slow"
        << "unknown fault 'slow'; the kinds are delay, drop, check, id, truncate, split, duplicate, reset, close"
        << false;
    QTest::newRow("bad id") << "id 1"
                            << "id takes two characters of one byte each, not 1" << false;
}

void TestReplyFaultsWindow::typedMistakesAreShown()
{
    QFETCH(QString, typed);
    QFETCH(QString, problem);
    QFETCH(bool, settable);
    ConsoleFixture console;
    ReplyFaultsDialog dialog(*console.form.findChild<ConsoleSession *>());
    dialog.findChild<QLineEdit *>("fault")->setText(typed);
    QCOMPARE(dialog.findChild<QLabel *>("problem")->text(), problem);
    QCOMPARE(dialog.findChild<QPushButton *>("set")->isEnabled(), settable);
}

// The dialog words a refusal in the language installed; the words typed
// stay as typed.
void TestReplyFaultsWindow::mistakesAreShownInTheWindowsLanguage()
{
    OneRefusalTranslated language;
    QVERIFY(QCoreApplication::installTranslator(&language));
    ConsoleFixture console;
    ReplyFaultsDialog dialog(*console.form.findChild<ConsoleSession *>());
    dialog.findChild<QLineEdit *>("fault")->setText("id %1X");
    const QString shown = dialog.findChild<QLabel *>("problem")->text();
    QCoreApplication::removeTranslator(&language);
    QCOMPARE(shown, QStringLiteral("id는 1바이트 문자 두 개를 받습니다: %1X이(가) 아닙니다"));
}

// Two faults for one device: the first selected and removed (with the
// Remove button, or Delete in the list), the log says which, the title
// counts the one left, and that one still acts on the wire.
void TestReplyFaultsWindow::removesOneFault()
{
    ConsoleFixture console;
    const int port = console.listen();
    ReplyFaultsDialog dialog(console.form.session());
    auto *fault = dialog.findChild<QLineEdit *>("fault");
    auto *faults = dialog.findChild<QListWidget *>("faults");
    auto *remove = dialog.findChild<QPushButton *>("remove");
    for (const char *typed : {"drop for 127.0.0.1", "check for 127.0.0.1", "delay 10"}) {
        fault->setText(typed);
        dialog.findChild<QPushButton *>("set")->click();
    }
    QCOMPARE(faults->count(), 3);
    QVERIFY(!remove->isEnabled());  // nothing selected
    faults->setCurrentRow(0);
    QVERIFY(remove->isEnabled());
    remove->click();
    QCOMPARE(console.protocolLines.last(), "fault removed: drop for 127.0.0.1");
    QCOMPARE(console.form.session().replyFaults(), (QStringList{"check for 127.0.0.1", "delay 10"}));
    QCOMPARE(console.form.windowTitle(), designedTitle + "[reply faults set: 2]");
    // The selection stays on the row, now the next fault's: Delete removes it.
    QCOMPARE(faults->currentRow(), 0);
    faults->setCurrentRow(1);
    QTest::keyClick(faults, Qt::Key_Delete);
    QCOMPARE(console.protocolLines.last(), "fault removed: delay 10");
    QCOMPARE(faults->count(), 1);
    QCOMPARE(faults->item(0)->text(), "check for 127.0.0.1");

    // The drop is gone: the reject goes out, with the check fault's last
    // digit changed (the check value of 02 06 30 31 46 32 is 73, sent as 74).
    DeviceLink device = console.device(port, "127.0.0.1");
    device.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire("02 06 30 31 46 32 37 34"));
    QVERIFY(console.failures.isEmpty());
}

QTEST_MAIN(TestReplyFaultsWindow)
#include "test_reply_faults_window.moc"
