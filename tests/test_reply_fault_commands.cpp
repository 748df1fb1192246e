// SPDX-License-Identifier: GPL-3.0-or-later
// Reply faults from the headless console's command line and standard
// input, on a real process and loopback devices.
#include <QtTest>

#include "support/headless_process.h"

using namespace loopback;
using namespace std::chrono_literals;

namespace {

// A card report from device 01 for card 1234567890, the reject that
// answers it, and the same reject with device ID 0A (checks worked out by
// hand).
const char *const report01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
// The check value is the XOR of the bytes between STX and itself: 06^30^31^46^32 = 73, sent as the
// two characters 37 33. The length 06 counts everything after it, the check characters included.
const char *const reject01 = "02 06 30 31 46 32 37 33";
// With 30 41 as the ID the XOR becomes 06^30^41^46^32 = 03, so this frame is wrong in its ID
// alone; its check value fits the ID it carries.
const char *const reject0A = "02 06 30 41 46 32 30 33";

}  // namespace

// No state is shared between tests: each one, and each row of a _data table, starts a console
// process of its own, so a fault set in one can't leak into another. The frames a device gets are
// checked on a socket or through cardsim, the rest through the text the process prints.
class TestReplyFaultCommands : public QObject {
    Q_OBJECT
private slots:
    void optionSetsFaultsFromTheStart();
    void jsonFrameLineCarriesTheFault();
    void commandsSetListAndClear();
    void badFaultsRefused_data();
    void badFaultsRefused();
    void badOptionEndsWithUsage();
    void cardsimReportNotices_data();
    void cardsimReportNotices();
};

void TestReplyFaultCommands::optionSetsFaultsFromTheStart()
{
    // Each --fault adds one fault. The second is for an address no device here connects from, so
    // it must be announced but never applied.
    HeadlessProcess console({"--fault", "id 0A next 1", "--fault", "check for 127.0.0.9"});
    QVERIFY(console.listening());
    QVERIFY(console.output().contains("[protocol] fault set: id 0A next 1\n"));
    QVERIFY(console.output().contains("[protocol] fault set: check for 127.0.0.9\n"));
    DeviceLink device = connectDevice(console.port());
    device.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(reject0A));
    QVERIFY(!console.awaitLine("[protocol] fault: device ID 0A").isEmpty());
    // The same report again: "next 1" was used up by the first answer, so this one goes out as
    // designed.
    device.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(reject01));
    QCOMPARE(console.terminate(), 0);
    // "fault: " with its colon matches lines for applied faults only; the announcements read
    // "fault set: ". Counting after the process has ended means no later line can be missed.
    QCOMPARE(console.output().count("fault: "), 1);
}

// In JSON Lines the frame a fault made says so itself; the next frame, sent
// as designed, has no such key.
void TestReplyFaultCommands::jsonFrameLineCarriesTheFault()
{
    HeadlessProcess console({"--json", "--fault", "check next 1"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port());
    device.send(wireBytes(report01));
    // The right check 73 becomes 74, so only the last character changes, 33 to 34.
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)).toHex(' '), QByteArray("02 06 30 31 46 32 37 34"));
    const QString faulted = console.awaitLine(QStringLiteral("\"kind\":\"sent\""));
    QVERIFY2(faulted.contains(QStringLiteral("\"bytes\":\"0206303146323734\"")), qPrintable(faulted));
    // Matching up to the closing brace pins the fault key as the last one in the object.
    QVERIFY2(faulted.endsWith(QStringLiteral(",\"fault\":\"wrong check value\"}")), qPrintable(faulted));
    QVERIFY(!console.awaitLine(QStringLiteral("\"text\":\"fault: wrong check value\"")).isEmpty());
    device.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(reject01));
    // This needs awaitLine to move past lines it has already returned; otherwise it would give the
    // first sent line again.
    const QString designed = console.awaitLine(QStringLiteral("\"kind\":\"sent\""));
    // An empty result must fail by itself, as an empty string contains no "fault" either.
    QVERIFY2(!designed.isEmpty() && !designed.contains(QStringLiteral("fault")), qPrintable(designed));
    QCOMPARE(console.terminate(), 0);
}

// Faults are set and cleared here while the device stays connected, which shows that they act on a
// connection already open and that clearing them needs no reconnect.
void TestReplyFaultCommands::commandsSetListAndClear()
{
    HeadlessProcess console({"--commands"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port());
    QVERIFY(!console.awaitLine("Client Connected").isEmpty());
    // The extra spaces in the delay command are deliberate: the console must print it back as
    // "delay 100 next 2".
    console.command("fault truncate 4 for 127.0.0.1\nfault   delay 100   next 2\nfault list");
    // Each once as set and once as listed.
    QTRY_COMPARE(console.output().count("[protocol] fault set: truncate 4 for 127.0.0.1\n"), 2);
    QTRY_COMPARE(console.output().count("[protocol] fault set: delay 100 next 2\n"), 2);
    device.send(wireBytes(report01));
    // Both faults fit this device, but the one set first is applied, so 4 of the 8 bytes arrive,
    // without the delay. Asking for 5 bytes lets a surplus byte show up.
    QCOMPARE(QByteArray::fromStdString(receive(device, 5, 1s)), wire("02 06 30 31"));
    console.command("fault clear\nfault list");
    QVERIFY(!console.awaitLine("[protocol] faults cleared").isEmpty());
    QVERIFY(!console.awaitLine("[protocol] faults: none set").isEmpty());
    device.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(reject01));
    // Nothing on standard error means that none of the commands was refused.
    QCOMPARE(console.errors(), QString());
}

void TestReplyFaultCommands::badFaultsRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown") << "fault late"
                             << "is not a fault: unknown fault 'late'";
    QTest::newRow("none") << "fault"
                          << "is not a fault: a fault needs a kind";
    QTest::newRow("bad chance") << "fault drop chance 2"
                                << "is not a fault: chance takes a probability from 0 to 1, not 2";
}

// A refused command must change nothing and must not stop the console from reading the next one;
// the answer to "fault list" shows both.
void TestReplyFaultCommands::badFaultsRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, error);
    HeadlessProcess console({"--commands"});
    QVERIFY(console.listening());
    console.command(command + "\nfault list");
    QVERIFY(!console.awaitLine("[protocol] faults: none set").isEmpty());
    // Standard error is a separate stream from standard output, so the list's answer may be seen
    // first and the error has to be waited for.
    QTRY_VERIFY(console.errors().contains(error));
    QCOMPARE(console.errors().count(u'\n'), 1);
}

// A bad --fault ends the program before it listens, so this runs a plain QProcess instead of
// HeadlessProcess, whose other uses here wait for listening.
void TestReplyFaultCommands::badOptionEndsWithUsage()
{
    QProcess process;
    process.start(CARDCONSOLE_PATH, {"--headless", "--port", QString::number(freePort()), "--fault", "delay soon"});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
             "cardconsole: --fault \"delay soon\": delay takes milliseconds from 0 to 600000, not soon (see "
             "cardconsole --help)\n");
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

// The exit codes expected of cardsim are 1 for a sound reject, 2 for no answer and 3 for an answer
// that is damaged or cut short.
void TestReplyFaultCommands::cardsimReportNotices_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("atLeastMs");  // the answer's delay as cardsim reports it
    // The fault is for another address, so this row is the undisturbed answer that the others can
    // be compared with.
    QTest::newRow("none") << "check for 127.0.0.99"
                          << "reject 02 06 30 31 46 32 37 33\n"
                          << ", check value 73 right, device ID 01 right\n"
                          << 1 << 0;
    QTest::newRow("check") << "check"
                           << "reject 02 06 30 31 46 32 37 34\n"
                           << ", check value 74 wrong (73 expected), device ID 01 right\n"
                           << 3 << 0;
    // Check value 03 is right for the bytes sent, so cardsim must complain about the ID alone.
    QTest::newRow("id 0A") << "id 0A"
                           << "reject 02 06 30 41 46 32 30 33\n"
                           << ", check value 03 right, device ID 0A wrong (01 expected)\n"
                           << 3 << 0;
    QTest::newRow("truncate 4") << "truncate 4"
                                << "cut short 02 06 30 31\n"
                                << "cardsim: the answer was cut short: 4 bytes of a frame of 8\n"
                                << 3 << 0;
    QTest::newRow("delay 700") << "delay 700"
                               << "reject 02 06 30 31 46 32 37 33\n"
                               << ", check value 73 right, device ID 01 right\n"
                               << 1 << 700;
    // The 8 bytes go as 3, 3 and 2, with two gaps of 300 ms, so the frame is complete after 600 ms
    // at the earliest.
    QTest::newRow("split 3 300") << "split 3 300"
                                 << "reject 02 06 30 31 46 32 37 33\n"
                                 << ", check value 73 right, device ID 01 right\n"
                                 << 1 << 600;
    // The first copy already answers the report, so the outcome equals that of a single reject.
    QTest::newRow("duplicate") << "duplicate"
                               << "reject 02 06 30 31 46 32 37 33\n"
                               << ", check value 73 right, device ID 01 right\n"
                               << 1 << 0;
    // The 2500 ms is the --timeout that cardsimReportNotices passes; the two must change together.
    QTest::newRow("drop") << "drop"
                          << ""
                          << "cardsim: no answer within 2500 ms\n"
                          << 2 << 0;
    // The reject goes out before the connection is closed, so cardsim still reads it whole.
    QTest::newRow("close") << "close"
                           << "reject 02 06 30 31 46 32 37 33\n"
                           << ", check value 73 right, device ID 01 right\n"
                           << 1 << 0;
}

void TestReplyFaultCommands::cardsimReportNotices()
{
    QFETCH(QString, fault);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, exitCode);
    QFETCH(int, atLeastMs);
    HeadlessProcess console({"--fault", fault});
    QVERIFY(console.listening());
    QProcess cardsim;
    cardsim.start(CARDSIM_PATH, {"--port", console.portText(), "--timeout", "2500", "report", "1234567890"});
    QVERIFY(cardsim.waitForFinished(20000));
    const QString printed = QString::fromUtf8(cardsim.readAllStandardOutput());
    const QString complaints = QString::fromUtf8(cardsim.readAllStandardError());
    QCOMPARE(printed, out);
    // Only the end is compared, because the text before it holds a time that differs from run to
    // run.
    QVERIFY2(complaints.endsWith(err), qPrintable(complaints));
    QCOMPARE(cardsim.exitCode(), exitCode);
    // A complaint without a time, as when no answer came, has nothing to bound and skips the
    // checks below.
    const QRegularExpressionMatch after = QRegularExpression("answered after (\\d+) ms").match(complaints);
    if (after.hasMatch()) {
        // Late by any amount on a loaded machine, never early.
        QVERIFY2(after.captured(1).toInt() >= atLeastMs, qPrintable(complaints));
        // The slack only rules out a stuck answer: the "delay 700" row accepts 700 to 2699 ms.
        QVERIFY2(after.captured(1).toInt() < atLeastMs + 2000, qPrintable(complaints));
    }
}

// The guiless main creates a QCoreApplication, so the event loop works and no display is needed.
QTEST_GUILESS_MAIN(TestReplyFaultCommands)
#include "test_reply_fault_commands.moc"
