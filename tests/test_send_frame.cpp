// SPDX-License-Identifier: GPL-3.0-or-later
// A frame sent by hand: the session command under the window's dialog and
// the headless console's `sendhex` and `frame`, over loopback to real
// devices. Every expected frame is written out with its check value worked
// by hand (the XOR of every byte after STX).
#include <QtTest>

#include "send_frame_dialog.h"
#include "support/console_fixture.h"
#include "support/context_menu.h"
#include "support/headless_process.h"
#include "support/two_devices.h"
#include "support/wire.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>

using namespace loopback;

namespace {

// Checks that bytes entered by hand reach one chosen device unchanged and are logged once per
// send. The same behaviour is driven through three entrances: the session's sendFrame, a separate
// headless process fed command lines, and the dialog's widgets found by object name. The tests
// build their own console and devices, so no state passes from one to the next. Where a send is
// expected, they compare what the devices received, the protocol log and, in several cases,
// TargetIndex; where it must fail, they compare the failure text and check that nothing was logged
// or received.
QString sentLine(const char *spacedHex)
{
    // The space after the last byte is part of the logged line, so comparisons with whole log
    // lines depend on it.
    return QStringLiteral("Send-->: %1 ").arg(QLatin1String(spacedHex));
}

// Right-clicks the view and returns its menu's item texts; picks `item`
// in the menu's own loop when it is there.
QStringList useMenu(LogView &view, const QString &item)
{
    QStringList texts;
    // The callback fills texts during this call, so the list is complete when it is returned,
    // whether or not an item was picked.
    useContextMenu(view.viewport(), item, [&](QAction *action) { texts << action->text(); });
    return texts;
}

}  // namespace

// Qt Test runs the private slots in order of declaration and calls a slot ending in _data first,
// to supply the rows for the test of the same name. A renamed test therefore needs its _data slot
// renamed with it.
class TestSendFrame : public QObject {
    Q_OBJECT
private slots:
    void sessionSendsAndLogs_data();
    void sessionSendsAndLogs();
    void sessionFailures_data();
    void sessionFailures();
    void noPauseForAFrameThatCannotArrive();
    void headlessCommands_data();
    void headlessCommands();
    void dialogSendsFrameFromParts();
    void dialogRefusesWhatIsNotAFrame();
    void dialogSaysHowTheBytesRead_data();
    void dialogSaysHowTheBytesRead();
    void repeatsACountOfTimes();
    void repeatsUntilStopped();
    void repeatingStopsAtAFailure();
    void keepsTheFramesSentByHand();
};

void TestSendFrame::sessionSendsAndLogs_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("02 05 30 31 52 35 36 to 1") << "1" << wire("02 05 30 31 52 35 36");
    // A single byte can be no frame, yet it is expected to arrive: sendFrame passes on the bytes
    // it is given without requiring STX, a length or a check value.
    QTest::newRow("one odd byte 0A to 0") << "0" << wire("0A");
    QTest::newRow("bad check 02 05 30 31 52 30 30 to 0") << "0" << wire("02 05 30 31 52 30 30");
    // The position is text and may be written in hex with a leading $, so "$1" must select the
    // same device as "1". The bytes include 00, which shows that a zero does not cut the data
    // short.
    QTest::newRow("position as hex $1") << "$1" << wire("FF 00 02");
}

// TargetIndex, the bytes at the device and nowhere else, the one log line,
// and the 200 ms pause the framed commands keep.
void TestSendFrame::sessionSendsAndLogs()
{
    QFETCH(QString, position);
    QFETCH(QByteArray, frame);
    TwoDevices setup;
    ConsoleFixture &console = setup.console;
    // 7 is no position in a list of two, so finding 0 or 1 afterwards proves that the send set
    // TargetIndex.
    console.form.session().TargetIndex = 7;
    // Every position text other than "0" is taken to mean the second device, which covers both "1"
    // and "$1". A row with another position would need this line changed too.
    const int destination = position == "0" ? 0 : 1;
    const int linesBefore = int(console.protocolLines.size());
    QElapsedTimer timer;
    timer.start();

    dispatchEvent([&] { console.form.session().sendFrame(position, frame.toStdString()); });

    QVERIFY2(timer.elapsed() >= 200, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('|')));
    QCOMPARE(QByteArray::fromStdString(receive(setup.at(destination), std::size_t(frame.size()))), frame);
    // With two devices, 1 - destination is the other one: 0 gives 1 and 1 gives 0. It must have
    // received nothing.
    QCOMPARE(QByteArray::fromStdString(setup.at(1 - destination).takeAvailable()), QByteArray());
    // Comparing everything logged since linesBefore, not just the last line, also catches a line
    // logged twice or an extra one.
    QCOMPARE(console.protocolLines.mid(linesBefore),
             QStringList({"Send-->: " + QString::fromLatin1(frame.toHex(' ').toUpper()) + ' '}));
    QCOMPARE(console.form.session().TargetIndex, destination);
}

// The targetIndex column pins down the order of steps inside sendFrame. Text that is no number
// fails before TargetIndex is touched, so it stays 7, while a number without a connection is
// stored first and fails at the lookup, leaving 5 or -1.
void TestSendFrame::sessionFailures_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("targetIndex");  // starts at 7
    QTest::newRow("not a number") << "a"
                                  << "'a' is not a valid integer value" << 7;
    QTest::newRow("empty") << ""
                           << "'' is not a valid integer value" << 7;
    QTest::newRow("no connection at 5") << "5"
                                        << "List index out of bounds (5)" << 5;
    QTest::newRow("negative") << "-1"
                              << "List index out of bounds (-1)" << -1;
}

void TestSendFrame::sessionFailures()
{
    QFETCH(QString, position);
    TwoDevices setup;
    ConsoleFixture &console = setup.console;
    console.form.session().TargetIndex = 7;
    const QStringList linesBefore = console.protocolLines;

    dispatchEvent([&] { console.form.session().sendFrame(position, wire("02 05 30 31 52 35 36").toStdString()); });

    QTEST(console.failures.join('|'), "failure");
    QTEST(console.form.session().TargetIndex, "targetIndex");
    QCOMPARE(console.protocolLines, linesBefore);
    // Gives a byte sent by mistake time to cross loopback; without the wait the two checks below
    // could pass too early.
    QTest::qWait(20);
    QCOMPARE(setup.first.takeAvailable(), std::string());
    QCOMPARE(setup.second.takeAvailable(), std::string());
}

// Sent to a connection the device just closed (still listed): logged all
// the same, and no pause, as for the framed commands.
void TestSendFrame::noPauseForAFrameThatCannotArrive()
{
    TwoDevices setup;
    ConsoleFixture &console = setup.console;
    // Holds the state of the test: -1 before the disconnect, 0 once the send has been queued, and
    // the measured milliseconds, at least 1, when it is over.
    qint64 took = -1;
    QObject::connect(&console.form.protocolView(), &ConsoleLog::lineAppended, [&](const QString &line) {
        if (line == "Client Disconnected" && took < 0) {
            took = 0;
            // Queued so that the send runs after the code that logged the disconnect has returned,
            // but still before the closed connection leaves the list. The count of 2 checked
            // inside confirms that timing.
            QMetaObject::invokeMethod(
                &console.form,
                [&] {
                    QCOMPARE(console.form.ServerSocket1->count(), 2);
                    QElapsedTimer timer;
                    timer.start();
                    dispatchEvent(
                        [&] { console.form.session().sendFrame("0", wire("02 05 30 31 52 35 36").toStdString()); });
                    // A send quicker than a millisecond measures as 0, which the wait below would
                    // take for not finished, so the result is raised to 1.
                    took = std::max<qint64>(timer.elapsed(), 1);
                },
                Qt::QueuedConnection);
        }
    });
    setup.first.close();
    QTRY_VERIFY(took > 0);
    // The limit lies below the 200 ms pause, so a send that paused cannot pass, while a slow
    // machine still has some room.
    QVERIFY2(took < 150, qPrintable(QString::number(took)));
    QCOMPARE(console.protocolLines.last(), sentLine("02 05 30 31 52 35 36"));
    QVERIFY(console.failures.isEmpty());
    QCOMPARE(setup.second.takeAvailable(), std::string());
}

// The length byte counts everything after itself, check digits included. For the card report that
// is 2 for the ID, 2 for the command, 10 for the data and 2 for the check: 16, written 10 in hex.
// The check value is then sent as two hex digits in ASCII, so 60 becomes 36 30.
void TestSendFrame::headlessCommands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("bytes");  // at the second device (position 1); none: refused or failed
    QTest::addColumn<QString>("error");     // on standard error
    QTest::newRow("sendhex spaced") << "sendhex 1 02 05 30 31 52 35 36" << wire("02 05 30 31 52 35 36") << "";
    QTest::newRow("sendhex run together") << "sendhex 1 020530315235" << wire("02 05 30 31 52 35") << "";
    QTest::newRow("sendhex lowercase, both ways") << "sendhex 1 0a ff0b" << wire("0A FF 0B") << "";
    // 05 ^ 30 ^ 31 ^ 52 = 56
    QTest::newRow("frame 01 R: 02 05 30 31 52 35 36") << "frame 1 01 R" << wire("02 05 30 31 52 35 36") << "";
    // 06 ^ 30 ^ 41 ^ 46 ^ 31 = 00, written as two digits
    QTest::newRow("frame 0A F1: 02 06 30 41 46 31 30 30") << "frame 1 0A F1" << wire("02 06 30 41 46 31 30 30") << "";
    // 07 ^ 30 ^ 37 ^ 5A ^ 61 ^ 62 = 59
    QTest::newRow("frame 07 Z ab: 02 07 30 37 5A 61 62 35 39")
        << "frame 1 07 Z ab" << wire("02 07 30 37 5A 61 62 35 39") << "";
    // The card report the README shows: 10 ^ 30 ^ 31 ^ 41 ^ 31 ^ '1'..'9' ^ '0' = 60
    QTest::newRow("frame 01 A1 1234567890: a card report")
        << "frame 1 01 A1 1234567890" << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30") << "";
    // 08 ^ 61 ^ 62 ^ 51 ^ 20 ^ 78 ^ 20 = 22: data keeps its spaces
    QTest::newRow("frame ab Q ' x ': lowercase ID, spaced data")
        << "frame 1 ab Q  x " << wire("02 08 61 62 51 20 78 20 32 32") << "";
    // The expected text stops where the list of commands begins. The test only looks for it within
    // standard error, so adding a command does not break these rows.
    QTest::newRow("sendhex odd digit refused")
        << "sendhex 1 02 1" << QByteArray()
        << "HEX takes bytes as pairs of hex digits, spaced or not: 02 1 (commands: ";
    QTest::newRow("frame ID of one character refused")
        << "frame 1 1 R" << QByteArray() << "ID takes two characters: 1 (commands: ";
    QTest::newRow("no connection at 5") << "sendhex 5 02" << QByteArray() << "error: List index out of bounds (5)";
}

void TestSendFrame::headlessCommands()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    HeadlessProcess console({"--commands"});
    QVERIFY(console.listening());
    DeviceLink first = connectDevice(console.port(), "127.0.0.2");
    // Waiting for the first connection before making the second fixes the order of the list, so
    // that position 1 is surely 127.0.0.3.
    QVERIFY(!console.awaitLine("Client Connected").isEmpty());
    DeviceLink second = connectDevice(console.port(), "127.0.0.3");
    QVERIFY(!console.awaitLine("Client Connected").isEmpty());
    console.command("list");
    QVERIFY(!console.awaitLine("1-127.0.0.3").isEmpty());

    console.command(line);
    console.command("list");  // runs after the command and its pause
    QVERIFY(!console.awaitLine("1-127.0.0.3").isEmpty());

    if (bytes.isEmpty()) {
        // Standard error is a separate stream from the standard output awaited above, so its text
        // may arrive a little later and has to be polled for.
        QTRY_VERIFY2(console.errors().contains(error), qPrintable(console.errors()));
        QCOMPARE(console.output().count("Send-->: "), 0);
    } else {
        QCOMPARE(console.errors(), QString());
        QVERIFY(console.output().contains(" [protocol] Send-->: " + QString::fromLatin1(bytes.toHex(' ').toUpper())
                                          + " \n"));
    }
    // For a refused line the expected bytes are empty, and the time limit drops to 50 ms because
    // nothing should come; an accepted one gets 5 s.
    QCOMPARE(QByteArray::fromStdString(
                 receive(second, std::size_t(bytes.size()), std::chrono::milliseconds(bytes.isEmpty() ? 50 : 5000))),
             bytes);
    QCOMPARE(first.takeAvailable(), std::string());
}

// From Protocol View's menu to the wire: the parts typed, the length byte
// and check value shown as computed, Send pressed.
void TestSendFrame::dialogSendsFrameFromParts()
{
    TwoDevices setup;
    ConsoleFixture &console = setup.console;
    QVERIFY(!useMenu(*console.control<LogView>("Memo2"), QString()).contains("Send Frame..."));
    QVERIFY(useMenu(*console.control<LogView>("Memo1"), "Send Frame...").contains("Send Frame..."));
    SendFrameDialog *dialog = nullptr;
    // The dialog is looked up again on each try, because it may not exist yet when the menu
    // closes. The assignment inside the condition keeps the pointer for the steps that follow.
    QTRY_VERIFY((dialog = console.form.findChild<SendFrameDialog *>()) && dialog->isVisible());

    dialog->findChild<QSpinBox *>("position")->setValue(1);
    dialog->findChild<QTabWidget *>("tabs")->setCurrentIndex(1);
    auto *id = dialog->findChild<QLineEdit *>("deviceId");
    // The ID and command fields start out filled in (01 and R), so typing without clearing them
    // would add to those values.
    id->clear();
    QTest::keyClicks(id, "07");
    auto *command = dialog->findChild<QLineEdit *>("command");
    command->clear();
    QTest::keyClicks(command, "Z");
    QTest::keyClicks(dialog->findChild<QLineEdit *>("data"), "ab");
    // Seven bytes follow the length byte: 30 37 for the ID, 5A for the command, 61 62 for the data
    // and 35 39 for the check. With STX and the length byte itself that makes the 9 bytes received
    // below.
    QCOMPARE(dialog->findChild<QLabel *>("length")->text(), "07");
    QCOMPARE(dialog->findChild<QLabel *>("check")->text(), "59");
    QCOMPARE(dialog->findChild<QLabel *>("bytes")->text(), "02 07 30 37 5A 61 62 35 39");
    console.form.session().TargetIndex = 7;
    const int linesBefore = int(console.protocolLines.size());

    dialog->findChild<QPushButton *>("send")->click();

    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('|')));
    QCOMPARE(QByteArray::fromStdString(receive(setup.second, 9)), wire("02 07 30 37 5A 61 62 35 39"));
    QCOMPARE(setup.first.takeAvailable(), std::string());
    QCOMPARE(console.protocolLines.mid(linesBefore), QStringList{sentLine("02 07 30 37 5A 61 62 35 39")});
    QCOMPARE(console.form.session().TargetIndex, 1);
}

void TestSendFrame::dialogRefusesWhatIsNotAFrame()
{
    ConsoleFixture console;
    SendFrameDialog dialog(console.form.session());
    auto *send = dialog.findChild<QPushButton *>("send");
    auto *hex = dialog.findChild<QLineEdit *>("hex");
    QVERIFY(!send->isEnabled());  // no bytes yet
    QTest::keyClicks(hex, "02 0G");
    QVERIFY(!send->isEnabled());
    hex->setText("02 05 3");
    QVERIFY(!send->isEnabled());
    // Three whole bytes are enough to enable Send, though they form no valid frame. The hex tab
    // only insists on complete pairs of digits, spaced or not.
    hex->setText("0205 30");
    QVERIFY(send->isEnabled());
    QCOMPARE(dialog.findChild<QLabel *>("bytes")->text(), "02 05 30");
    // Changing tabs alone must switch the bytes shown from the typed hex to the parts, without any
    // field being edited.
    dialog.findChild<QTabWidget *>("tabs")->setCurrentIndex(1);
    QCOMPARE(dialog.findChild<QLabel *>("bytes")->text(), "02 05 30 31 52 35 36");  // 01 R, as it starts
    dialog.findChild<QLineEdit *>("deviceId")->setText("1");
    QVERIFY(!send->isEnabled());
    QCOMPARE(dialog.findChild<QLabel *>("length")->text(), QString());
    // Two characters, so the rule on the ID's length is met; it is refused because the second one
    // does not fit in a single byte.
    dialog.findChild<QLineEdit *>("deviceId")->setText("0가");
    QVERIFY(!send->isEnabled());
}

// What the label under the frame says, for hex typed or parts given: why
// the input is no bytes yet, or how the frame description reads the bytes.
// Check values worked by hand: 05 ^ 30 ^ 31 ^ 52 = 56.
void TestSendFrame::dialogSaysHowTheBytesRead_data()
{
    QTest::addColumn<QString>("hex");      // typed in the hex tab; "parts:ID,COMMAND" fills the parts instead
    QTest::addColumn<QString>("bytes");    // the Frame: label
    QTest::addColumn<QString>("reading");  // the Reads as: label
    QTest::addColumn<bool>("sendable");
    const QString none = "(not a frame yet)";
    QTest::newRow("nothing typed") << "" << none << "no bytes yet: nothing typed" << false;
    QTest::newRow("a letter no hex digit") << "02 0G" << none << "no bytes yet: 'G' is not a hex digit" << false;
    QTest::newRow("half a byte") << "02 05 3" << none << "no bytes yet: '3' is half a byte" << false;
    // The shortest frame has 7 bytes: STX, the length, two for the ID, one for the command and two
    // for the check value.
    QTest::newRow("too short") << "02 05 30"
                               << "02 05 30"
                               << "not a frame: 3 bytes, fewer than the 7 of the shortest" << true;
    // Seven bytes, so that the reading gets past the test for shortness and reports the missing
    // STX.
    QTest::newRow("no STX") << "41 42 43 44 45 46 47"
                            << "41 42 43 44 45 46 47"
                            << "not a frame: it starts with 41, not STX (02)" << true;
    // Of the 7 bytes, 5 come after the length byte, where 09 promises 9. The last two would be the
    // right check for length 05, but the length is what gets reported.
    QTest::newRow("the length byte disagrees") << "02 09 30 31 52 35 36"
                                               << "02 09 30 31 52 35 36"
                                               << "not a frame: length 09 says 9 bytes follow, but 5 do" << true;
    QTest::newRow("a wrong check value") << "020530315230 30"
                                         << "02 05 30 31 52 30 30"
                                         << "check value \"00\": wrong, should be \"56\"" << true;
    QTest::newRow("a frame") << "02 05 30 31 52 35 36"
                             << "02 05 30 31 52 35 36"
                             << "check value \"56\": right" << true;
    QTest::newRow("parts: an ID of one character")
        << "parts:1,R" << none << "no bytes yet: the device ID takes two characters" << false;
    QTest::newRow("parts: no command") << "parts:01," << none << "no bytes yet: the command takes a character at least"
                                       << false;
    QTest::newRow("parts: a character of two bytes")
        << "parts:0가,R" << none << "no bytes yet: the parts take characters of one byte each" << false;
    QTest::newRow("parts: 01 R") << "parts:01,R"
                                 << "02 05 30 31 52 35 36"
                                 << "check value \"56\": right" << true;
}

void TestSendFrame::dialogSaysHowTheBytesRead()
{
    QFETCH(QString, hex);
    ConsoleFixture console;
    SendFrameDialog dialog(console.form.session());
    if (hex.startsWith("parts:")) {
        // Skips the six characters of "parts:". Splitting keeps empty pieces, so "parts:01," still
        // yields two entries, the second one empty, and at(1) stays in range.
        const QStringList parts = hex.mid(6).split(u',');
        dialog.findChild<QTabWidget *>("tabs")->setCurrentIndex(1);
        dialog.findChild<QLineEdit *>("deviceId")->setText(parts.at(0));
        dialog.findChild<QLineEdit *>("command")->setText(parts.at(1));
    } else {
        QTest::keyClicks(dialog.findChild<QLineEdit *>("hex"), hex);
    }
    QTEST(dialog.findChild<QLabel *>("bytes")->text(), "bytes");
    QTEST(dialog.findChild<QLabel *>("reading")->text(), "reading");
    QTEST(dialog.findChild<QPushButton *>("send")->isEnabled(), "sendable");
}

namespace {

// Two devices and a dialog set to send `hex` to the second (position 1),
// again every `intervalMs`, `count` times (0: until stopped).
struct RepeatingDialog {
    // The order of these members matters: console refers into setup and dialog takes its session
    // from console, so each needs the one before it. Destruction runs in reverse, so the dialog
    // goes before the session it uses.
    TwoDevices setup;
    ConsoleFixture &console = setup.console;
    SendFrameDialog dialog{console.form.session()};
    RepeatingDialog(const QString &hex, int intervalMs, int count)
    {
        // The tests ask whether the Stop button is visible, and a child widget counts as visible
        // only while its window is shown.
        dialog.show();
        dialog.findChild<QSpinBox *>("position")->setValue(1);
        dialog.findChild<QLineEdit *>("hex")->setText(hex);
        dialog.findChild<QCheckBox *>("repeat")->setChecked(true);
        dialog.findChild<QSpinBox *>("interval")->setValue(intervalMs);
        dialog.findChild<QSpinBox *>("count")->setValue(count);
    }
};

}  // namespace

// Three times, 400 ms apart (the console's 200 ms pause after each send is
// shorter): the device gets the frame three times, no sooner than the
// intervals allow, each logged; then the dialog says it is done.
void TestSendFrame::repeatsACountOfTimes()
{
    RepeatingDialog repeating("02 05 30 31 52 35 36", 400, 3);
    // Binds names to the members by position, so adding or reordering members of RepeatingDialog
    // means changing this line in each test that uses it.
    auto &[setup, console, dialog] = repeating;
    const int linesBefore = int(console.protocolLines.size());
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    dialog.findChild<QPushButton *>("send")->click();
    QVERIFY(dialog.isRepeating());
    QVERIFY(dialog.findChild<QPushButton *>("stop")->isVisible());
    QVERIFY(!dialog.findChild<QPushButton *>("send")->isEnabled());
    const QByteArray frame = wire("02 05 30 31 52 35 36");
    QCOMPARE(QByteArray::fromStdString(receive(setup.second, 3 * std::size_t(frame.size()))), frame + frame + frame);
    // Three sends have two intervals between them, 2 x 400 = 800 ms. The clock starts before the
    // click, so the measured time cannot come out short because of a late start.
    QVERIFY2(sinceFirst.elapsed() >= 800, qPrintable(QString::number(sinceFirst.elapsed())));
    QTRY_VERIFY(!dialog.isRepeating());
    QCOMPARE(dialog.findChild<QLabel *>("repeatStatus")->text(), "done: sent 3 times");
    QVERIFY(!dialog.findChild<QPushButton *>("stop")->isVisible());
    QVERIFY(dialog.findChild<QPushButton *>("send")->isEnabled());
    QCOMPARE(console.protocolLines.mid(linesBefore), QStringList(3, sentLine("02 05 30 31 52 35 36")));
    // Longer than one interval, so a fourth send would show up in the check that follows.
    QTest::qWait(500);
    QCOMPARE(setup.second.takeAvailable(), std::string());
    QCOMPARE(setup.first.takeAvailable(), std::string());
    QVERIFY(console.failures.isEmpty());
}

// Until stopped: frames keep coming until Stop, none after it.
void TestSendFrame::repeatsUntilStopped()
{
    // The interval of 50 ms is shorter than the console's 200 ms pause after a send, so this also
    // covers an interval that runs out while a send is still pausing.
    RepeatingDialog repeating("02 05 30 31 52 35 36", 50, 0);
    auto &[setup, console, dialog] = repeating;
    QCOMPARE(dialog.findChild<QSpinBox *>("count")->text(), "until stopped");
    dialog.findChild<QPushButton *>("send")->click();
    QCOMPARE(receive(setup.second, 3 * 7).size(), std::size_t(3 * 7));
    QVERIFY(dialog.findChild<QLabel *>("repeatStatus")->text().startsWith("repeating until stopped: sent "));
    dialog.findChild<QPushButton *>("stop")->click();
    QVERIFY(!dialog.isRepeating());
    // The number of frames sent before Stop depends on timing, so it is taken from the log, which
    // gains one line per send, and the dialog's own count must agree with it.
    const qsizetype sent = console.protocolLines.count(sentLine("02 05 30 31 52 35 36"));
    QCOMPARE(dialog.findChild<QLabel *>("repeatStatus")->text(), QStringLiteral("stopped: sent %1 times").arg(sent));
    QTest::qWait(600);
    QCOMPARE(console.protocolLines.count(sentLine("02 05 30 31 52 35 36")), sent);
    // Frames sent between the receive above and the click on Stop may still be waiting here. How
    // many is unknown, but only whole frames of 7 bytes are acceptable, and this call also empties
    // the device for the last check.
    QCOMPARE(setup.second.takeAvailable().size() % 7, std::size_t(0));
    QTest::qWait(300);
    QCOMPARE(setup.second.takeAvailable(), std::string());
}

// A send that fails (no device at position 5) is told once, and ends the
// repeating rather than being told again and again.
void TestSendFrame::repeatingStopsAtAFailure()
{
    RepeatingDialog repeating("02 05 30 31 52 35 36", 50, 0);
    auto &[setup, console, dialog] = repeating;
    dialog.findChild<QSpinBox *>("position")->setValue(5);
    dialog.findChild<QPushButton *>("send")->click();
    // Checked without waiting: the first send fails during the click itself, and repeating must be
    // over when click returns.
    QVERIFY(!dialog.isRepeating());
    // Room for several more intervals of 50 ms, so a dialog that kept trying would have reported
    // the failure more than once.
    QTest::qWait(300);
    QCOMPARE(console.failures, QStringList{"List index out of bounds (5)"});
    QCOMPARE(dialog.findChild<QLabel *>("repeatStatus")->text(), "stopped by a failure: sent 0 times");
}

// The frames sent by hand from the window's dialog stay offered, newest
// first and each once, after it is closed and opened again; picking one
// puts it in the hex field.
void TestSendFrame::keepsTheFramesSentByHand()
{
    TwoDevices setup;
    ConsoleFixture &console = setup.console;
    auto &view = *console.control<LogView>("Memo1");
    // Opens the dialog the way a user does and waits up to 5 s for it to show. On a timeout it
    // returns null, with a cast because both returns of the lambda must have the same type;
    // callers check the result before using it.
    const auto openDialog = [&] {
        useMenu(view, "Send Frame...");
        SendFrameDialog *dialog = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (dialog = console.form.findChild<SendFrameDialog *>()) && dialog->isVisible(); }, 5000))
            return static_cast<SendFrameDialog *>(nullptr);
        return dialog;
    };
    SendFrameDialog *dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QComboBox *>("sentBefore")->count(), 0);
    // The first frame is sent again after "0A" to show that a repeat moves to the front instead of
    // being listed twice: the order becomes the frame, then 0A.
    for (const char *hex : {"02 05 30 31 52 35 36", "0A", "02 05 30 31 52 35 36"}) {
        dialog->findChild<QLineEdit *>("hex")->setText(hex);
        dialog->findChild<QPushButton *>("send")->click();
    }
    dialog->findChild<QTabWidget *>("tabs")->setCurrentIndex(1);
    dialog->findChild<QLineEdit *>("command")->setText("Z");  // 01 Z: 05 ^ 30 ^ 31 ^ 5A = 5E
    dialog->findChild<QPushButton *>("send")->click();
    QCOMPARE(QByteArray::fromStdString(receive(setup.first, 4 * 7 + 1)).toHex(' ').toUpper(),
             QByteArray("02 05 30 31 52 35 36 0A 02 05 30 31 52 35 36 02 05 30 31 5A 35 45"));
    dialog->close();
    // The closed dialog must be gone from the form before the next one is opened, or findChild
    // could return the old one.
    QTRY_VERIFY(!console.form.findChild<SendFrameDialog *>());
    dialog = openDialog();
    QVERIFY(dialog);
    auto *sentBefore = dialog->findChild<QComboBox *>("sentBefore");
    QStringList offered;
    for (int i = 0; i < sentBefore->count(); ++i)
        offered << sentBefore->itemText(i);
    QCOMPARE(offered, (QStringList{"02 05 30 31 5A 35 45", "02 05 30 31 52 35 36", "0A"}));
    // Leaves the hex tab first, so that being back on tab 0 afterwards proves that picking an
    // entry switches tabs.
    dialog->findChild<QTabWidget *>("tabs")->setCurrentIndex(1);
    // Emits the signal a user's choice would cause; setting the current index from code does not
    // emit activated. Entry 2 is the oldest of the three, "0A".
    sentBefore->activated(2);
    QCOMPARE(dialog->findChild<QTabWidget *>("tabs")->currentIndex(), 0);
    QCOMPARE(dialog->findChild<QLineEdit *>("hex")->text(), "0A");
    QVERIFY(console.failures.isEmpty());
}

// Creates the QApplication that the widgets in these tests need before any of them is built.
QTEST_MAIN(TestSendFrame)
#include "test_send_frame.moc"
