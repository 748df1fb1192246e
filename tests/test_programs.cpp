// SPDX-License-Identifier: GPL-3.0-or-later
// cardconsole --headless and cardsim as real processes talking over loopback.
#include <QtTest>

#include "support/headless_process.h"
#include "support/loopback.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <linux/close_range.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What a finished program left behind. The exit code stays -1 when the program did not start or
// did not end normally, so a test that expects 0, 1 or 2 fails in those cases too.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments, const QByteArray &input = {}, int timeoutMs = 20000,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A program that cannot be started gives a default Run: exit code -1 and no text.
    if (!process.waitForStarted())
        return {};
    if (!input.isEmpty())
        process.write(input);
    // The program sees the end of its input once the bytes written above are through, so one that
    // reads its standard input does not wait for more.
    process.closeWriteChannel();
    // After the time limit the process is killed, and the second wait collects it. A killed
    // process has not exited normally, so the result is -1 together with whatever it had printed.
    // After a normal end the second wait returns at once.
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

Run cardsim(const QStringList &arguments, const QByteArray &input = {})
{
    return run(CARDSIM_PATH, arguments, input);
}

// A headless console as on a machine without a desktop session, where the
// toolkit would note the missing runtime directory; `timeZone`, when given,
// is its TZ.
class HeadlessConsole : public HeadlessProcess {
public:
    explicit HeadlessConsole(const QStringList &extraArguments = {}, const QString &timeZone = {})
        : HeadlessProcess(extraArguments, [timeZone](QProcess &process) {
              // setProcessEnvironment replaces the whole environment, so the change starts from a
              // copy of this process's own. Without a zone TZ stays as it was inherited.
              QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
              environment.remove("XDG_RUNTIME_DIR");
              if (!timeZone.isEmpty())
                  environment.insert("TZ", timeZone);
              process.setProcessEnvironment(environment);
          })
    {
    }
};

// Reads the time from a text line, which is everything before the first space. It does not suit
// JSON lines; a line that does not begin with a time gives an invalid QDateTime.
QDateTime stampOf(const QString &line)
{
    return QDateTime::fromString(line.section(u' ', 0, 0), Qt::ISODateWithMs);
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. The class has no fields: each test starts the processes it needs itself,
// so the tests do not depend on their order.
class TestPrograms : public QObject {
    Q_OBJECT
private slots:
    void approveAndRejectEndToEnd();
    void devicesBeyondTheLimitWaitForRoom();
    void noAutoApproveLogsOnly();
    void controlBytesReachNoTerminal();
    void listenPrintsAndSendsTypedLines();
    void loadCountsEveryReply();
    void takenPortEndsHeadlessConsole();
    void freePortIsNamedBeforeListenStart_data();
    void freePortIsNamedBeforeListenStart();
    void terminationEndsALoadedConsoleAtOnce();
    void commandsDriveTheHandlers();
    void badCommandsRunNothing_data();
    void badCommandsRunNothing();
    void jsonLinesForEveryKindOfLine();
    void jsonReceivedLineCarriesFrameFields_data();
    void jsonReceivedLineCarriesFrameFields();
    void consoleUsage_data();
    void consoleUsage();
    void helpNamesWhatNeedsHeadless_data();
    void helpNamesWhatNeedsHeadless();
    void jsonTimeCarriesTheZoneOffset_data();
    void jsonTimeCarriesTheZoneOffset();
    void simulatorArgumentErrors_data();
    void simulatorArgumentErrors();
    void headlessNeedsNoDisplayPlatform();
    void windowWithoutADisplayEndsWithOneLine_data();
    void windowWithoutADisplayEndsWithOneLine();
};

void TestPrograms::approveAndRejectEndToEnd()
{
    HeadlessConsole console({"--approved-card", "1234567890"});
    QVERIFY(console.listening());

    // In the reply 02 06 30 31 46 31 37 30, 06 is the number of bytes that follow, 30 31 is the ID
    // "01" and 46 31 the command "F1". The last two are the check value in hex digits: 06, 30, 31,
    // 46 and 31 combined by exclusive or give 70, sent as 37 30.
    const Run approved = cardsim({"--port", console.portText(), "report", "1234567890"});
    QCOMPARE(approved.exitCode, 0);
    QCOMPARE(approved.out, QStringLiteral("approve 02 06 30 31 46 31 37 30\n"));

    const Run rejected = cardsim(
        {"--port", console.portText(), "--source-address", "127.0.0.7", "--id", "0A", "report", "9999999999"});
    QCOMPARE(rejected.exitCode, 1);
    QCOMPARE(rejected.out, QStringLiteral("reject 02 06 30 41 46 32 30 33\n"));

    QCOMPARE(console.terminate(), 0);
    const QString out = console.output();
    const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ",
                                   QRegularExpression::MultilineOption);
    // With the multiline option ^ matches at the start of every line, so equal counts mean that
    // each line carries a stamp.
    QCOMPARE(out.count(stamp), out.count('\n'));
    for (const char *line :
         {"[protocol] Client Connected 127.0.0.1", "[card] 001번(127.0.0.1) 카드번호:1234567890",
          "[protocol] Send-->: 02 06 30 31 46 31 37 30 ", "[card] 010번(127.0.0.7) 카드번호:9999999999",
          "[protocol] Send-->: 02 06 30 41 46 32 30 33 ", "[protocol] Client Disconnected"})
        QVERIFY2(out.contains(QString::fromUtf8(line)), line);
    // Only the console's own lines: no notes from the toolkit.
    QCOMPARE(console.errors(), QString());
}

void TestPrograms::noAutoApproveLogsOnly()
{
    HeadlessConsole console({"--no-auto-approve"});
    QVERIFY(console.listening());
    // The simulator has to give up by itself here, so its wait is cut to 400 ms. Exit code 2 sets
    // silence apart from approval (0) and rejection (1).
    const Run report = cardsim({"--port", console.portText(), "--timeout", "400", "report", "1234567890"});
    QCOMPARE(report.exitCode, 2);
    QVERIFY(report.err.contains("no answer within 400 ms"));
    QTRY_VERIFY(console.output().contains(QString::fromUtf8("[card] 001번(127.0.0.1) 카드번호:1234567890")));
    QVERIFY(!console.output().contains("Send-->"));
}

void TestPrograms::controlBytesReachNoTerminal()
{
    HeadlessConsole console({"--no-auto-approve"});
    QVERIFY(console.listening());
    // A card number carrying an escape sequence and a line break.
    DeviceLink device = loopback::connectDevice(console.port());
    // 10 hex says that 16 bytes follow: the ID "01", the command "A1", ten card bytes and two for
    // the check value. The card bytes are ESC, "[2J", a line feed and "56789"; ESC [2J would clear
    // a terminal. The zeros in the place of the check value do not keep the report out of the log.
    device.send(loopback::wireBytes("02 10 30 31 41 31 1B 5B 32 4A 0A 35 36 37 38 39 00 00"));
    QTRY_VERIFY(console.output().contains("[card] 001"));
    QVERIFY2(console.output().contains(QString::fromUtf8("카드번호:\\x1B[2J\\x0A56789\n")),
             qPrintable(console.output()));
    QVERIFY(!console.output().contains(QChar(0x1B)));

    // The text \x1B sent as four characters must not read as an escaped ESC.
    DeviceLink second = loopback::connectDevice(console.port(), "127.0.0.2");
    // 5C 78 31 42 is the text \x1B, and six digits fill up the ten card characters. The backslash
    // is expected doubled, which keeps this line different from the one an actual ESC byte gives.
    second.send(loopback::wireBytes("02 10 30 31 41 31 5C 78 31 42 31 32 33 34 35 36 00 00"));
    QTRY_VERIFY(console.output().contains("(127.0.0.2)"));
    QVERIFY2(console.output().contains(QString::fromUtf8("카드번호:\\\\x1B123456\n")), qPrintable(console.output()));
}

void TestPrograms::listenPrintsAndSendsTypedLines()
{
    HeadlessConsole console({"--approved-card", "1234567890"});
    QVERIFY(console.listening());
    QProcess device;
    device.start(CARDSIM_PATH, {"--port", console.portText(), "--id", "07", "listen"});
    QVERIFY(device.waitForStarted());
    QTRY_VERIFY(console.output().contains("Client Connected"));
    // One line at a time: the console decodes one report per read.
    QString printed;
    // Each read returns only what arrived since the last one, and QTRY_COMPARE calls this again
    // and again, so the text has to be collected across calls.
    const auto readPrinted = [&] { return printed += QString::fromUtf8(device.readAllStandardOutput()); };
    device.write("report 1234567890\n");
    QTRY_COMPARE(readPrinted(), QStringLiteral("approve 02 06 30 37 46 31 37 36\n"));
    // Card 0000000000 is not the approved one, so the answer is a rejection: F2 with check value
    // 75 in place of F1 with 76. The second typed line, hex 0G, should bring only a complaint on
    // standard error.
    device.write("hex 02 10 30 37 41 31 30 30 30 30 30 30 30 30 30 30\nhex 0G\n");
    QTRY_COMPARE(readPrinted(), QStringLiteral("approve 02 06 30 37 46 31 37 36\nreject 02 06 30 37 46 32 37 35\n"));
    QString complaints;
    QTRY_VERIFY((complaints += QString::fromUtf8(device.readAllStandardError())).contains("not hex bytes"));
    device.terminate();
    QVERIFY(device.waitForFinished());
}

void TestPrograms::loadCountsEveryReply()
{
    HeadlessConsole console({"--approved-card", "1234567890"});
    QVERIFY(console.listening());
    // Three devices with two reports each make the six replies expected below. The simulator does
    // the counting, and exit code 0 goes with nothing wrong and nothing missing.
    const Run load = cardsim({"--port", console.portText(), "load", "--devices", "3", "--reports", "2"});
    QCOMPARE(load.exitCode, 0);
    QVERIFY2(load.out.contains("replies 6, wrong 0, missing 0"), qPrintable(load.out));
    QVERIFY(load.out.contains("turnaround ms: median"));
}

void TestPrograms::takenPortEndsHeadlessConsole()
{
    // The blocker has to stay in scope while the console runs, since it is what holds the port. 98
    // is Linux's number for an address already in use.
    loopback::PortBlocker blocker;
    const Run console = run(CARDCONSOLE_PATH, {"--headless", "--port", QString::number(blocker.port())});
    QCOMPARE(console.exitCode, 1);
    QVERIFY2(console.err.contains("error: Windows socket error: Address already in use (98), on API 'bind'"),
             qPrintable(console.err));
    QVERIFY(!console.out.contains("Listen start"));
}

// --port 0: the first two lines are the port the system chose and "Listen
// start", and a device reaches the console there. Two consoles started so
// at once each get their own port.
void TestPrograms::freePortIsNamedBeforeListenStart_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << "0" << false;
    QTest::newRow("--json") << "0" << true;
    QTest::newRow("0 written as the Port field takes hex") << "$0" << false;
}

void TestPrograms::freePortIsNamedBeforeListenStart()
{
    QFETCH(QString, port);
    QFETCH(bool, json);
    const QString stamp = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}";
    // Both forms capture the port number as group 1, so the code below reads it the same way for
    // text and JSON. The JSON form also fixes the order of the keys.
    const QRegularExpression portLine(json ? "^\\{\"time\":\"" + stamp
                                                 + "[+-]\\d\\d:\\d\\d\",\"log\":\"listening\",\"port\":(\\d+)\\}$"
                                           : "^" + stamp + " \\[listening\\] port (\\d+)$");
    const QRegularExpression listenStartLine(
        json ? "^\\{\"time\":\"[^\"]+\",\"log\":\"protocol\",\"text\":\"Listen start\"\\}$"
             : "^" + stamp + " \\[protocol\\] Listen start$");
    QStringList arguments{"--headless", "--port", port, "--approved-card", "1234567890"};
    if (json)
        arguments << "--json";
    // Both consoles are started with the same arguments before either one's output is read, so
    // they run side by side and must end up on different ports.
    QProcess consoles[2];
    int ports[2] = {};
    for (int i = 0; i < 2; ++i) {
        consoles[i].start(CARDCONSOLE_PATH, arguments);
        QVERIFY(consoles[i].waitForStarted());
    }
    for (int i = 0; i < 2; ++i) {
        QString out;
        // A read may end in the middle of a line, so the output is collected until two line ends
        // are there. Only then do lines[0] and lines[1] exist as complete lines.
        const bool started = QTest::qWaitFor(
            [&] {
                out += QString::fromUtf8(consoles[i].readAllStandardOutput());
                return out.count(u'\n') >= 2;
            },
            5000);
        QVERIFY2(started,
                 qPrintable("the console wrote: " + out + QString::fromUtf8(consoles[i].readAllStandardError())));
        const QStringList lines = out.split(u'\n');
        const QRegularExpressionMatch named = portLine.match(lines[0]);
        QVERIFY2(named.hasMatch(), qPrintable(lines[0]));
        QVERIFY2(listenStartLine.match(lines[1]).hasMatch(), qPrintable(lines[1]));
        ports[i] = named.captured(1).toInt();
        QVERIFY2(ports[i] > 0 && ports[i] <= 65535, qPrintable(lines[0]));
        // The approval shows that the printed port is the one this console listens on, not just a
        // plausible number.
        const Run approved = cardsim({"--port", QString::number(ports[i]), "report", "1234567890"});
        QCOMPARE(approved.out, QStringLiteral("approve 02 06 30 31 46 31 37 30\n"));
    }
    QVERIFY(ports[0] != ports[1]);
    for (QProcess &console : consoles) {
        console.terminate();
        QVERIFY(console.waitForFinished(5000));
        QCOMPARE(console.exitCode(), 0);
    }
}

// Twenty devices keep the console nested in reply pauses; a termination
// request must not wait for them.
void TestPrograms::terminationEndsALoadedConsoleAtOnce()
{
    HeadlessConsole console({"--approved-card", "1234567890"});
    QVERIFY(console.listening());
    QProcess load;
    // Twenty devices with twenty reports each make 400 reports, so the load is still far from done
    // when the tenth reply appears. The long timeout keeps the simulator from giving up while its
    // reports queue.
    load.start(CARDSIM_PATH,
               {"--port", console.portText(), "--timeout", "60000", "load", "--devices", "20", "--reports", "20"});
    QVERIFY(load.waitForStarted());
    // The clock starts only after ten replies, so that the termination request meets a console
    // already busy answering and not one still taking connections.
    QTRY_VERIFY_WITH_TIMEOUT(console.output().count("Send-->") >= 10, 10000);
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    QCOMPARE(console.terminate(), 0);
    const qint64 tookMs = sinceRequest.elapsed();
    QVERIFY2(tookMs < 1000, qPrintable(QStringLiteral("ended %1 ms after SIGTERM").arg(tookMs)));
    load.kill();
    load.waitForFinished();
}

// Each command against a simulated device that answers what it is asked.
void TestPrograms::commandsDriveTheHandlers()
{
    HeadlessConsole console({"--commands"});
    QVERIFY(console.listening());
    QProcess device;
    // The simulator is told what to answer to a poll, a version request and a retry. The awaited
    // "Re:" lines below for poll and version show the same bytes, so they prove that an answer
    // went all the way back to the console's log.
    device.start(CARDSIM_PATH, {"--port", console.portText(), "--id", "07", "--answer-poll", "02 05 30 37 52 35 30",
                                "--answer-version", "02 08 30 31 42 32 31 2E 30", "--answer-retry",
                                "02 05 30 31 4E 34 41", "listen"});
    QVERIFY(device.waitForStarted());
    QVERIFY(!console.awaitLine("[protocol] Client Connected 127.0.0.1").isEmpty());

    console.command("list");
    QVERIFY(!console.awaitLine("[list] count 1").isEmpty());
    QVERIFY(!console.awaitLine("[list] 0-127.0.0.1").isEmpty());

    // All five commands go out in one write, so the console has to queue them. poll, ok and error
    // carry the ID they are given, "07"; version and retry take none and are sent with the ID
    // "01".
    console.command("poll 0 07\nversion\nretry\nok 0 07\nerror 0 07");
    const QString poll = console.awaitLine("[protocol] Send-->: 02 05 30 37 52 35 30 ");
    QVERIFY(!console.awaitLine("[protocol]      Re: 02 05 30 37 52 35 30 ").isEmpty());
    const QString version = console.awaitLine("[protocol] Send-->: 02 06 30 31 42 32 37 37 ");
    QVERIFY(!console.awaitLine("[protocol]      Re: 02 08 30 31 42 32 31 2E 30 ").isEmpty());
    QVERIFY(!console.awaitLine("[protocol] Send-->: 02 05 30 31 4E 34 41 ").isEmpty());
    QVERIFY(!console.awaitLine("[protocol] Send-->: 02 06 30 37 46 31 37 36 ").isEmpty());
    QVERIFY(!console.awaitLine("[protocol] Send-->: 02 06 30 37 46 32 37 35 ").isEmpty());
    QVERIFY(!poll.isEmpty() && !version.isEmpty());
    // The stamps come from the console itself, so delays in this test process do not distort the
    // measured pause.
    QVERIFY2(stampOf(poll).msecsTo(stampOf(version)) >= 200, qPrintable(poll + " / " + version));  // the pause

    // The text after the index is sent as typed: both spaces between the words must arrive, as 20
    // 20.
    console.command("send 0 hello  world");
    QString printed;
    // The printed text is collected over repeated reads. It therefore also holds the line about
    // the earlier poll, which the next check looks for.
    QTRY_VERIFY(
        (printed += QString::fromUtf8(device.readAllStandardOutput())).contains("68 65 6C 6C 6F 20 20 77 6F 72 6C 64"));
    QVERIFY(printed.contains("poll 02 05 30 37 52 35 30"));

    // Approved card and automatic approval, then a report from the device.
    // "list" answers once the commands before it have run.
    console.command("approved 1234567890\nauto on\nlist");
    QVERIFY(!console.awaitLine("[list] count 1").isEmpty());
    device.write("report 1234567890\n");
    QVERIFY(!console.awaitLine("[protocol] Send-->: 02 06 30 37 46 31 37 36 ").isEmpty());
    console.command("auto off\nclear\nlist");
    QVERIFY(!console.awaitLine("[list] count 1").isEmpty());
    device.write("report 1234567890\n");
    QVERIFY(!console.awaitLine("[card] 007번(127.0.0.1) 카드번호:1234567890").isEmpty());
    // An answer that must not come cannot be awaited, so the console gets 300 ms in which a wrong
    // one would show up.
    QTest::qWait(300);
    // One of the two frames came from the command "ok 0 07", the other from the automatic
    // approval. The report sent after "auto off" must not add a third.
    QCOMPARE(console.output().count("Send-->: 02 06 30 37 46 31 37 36 "), 2);

    // The end of the input ends the commands, not the console.
    console.process().closeWriteChannel();
    QTest::qWait(100);
    const Run report = cardsim(
        {"--port", console.portText(), "--source-address", "127.0.0.9", "--id", "09", "report", "1234567890"});
    QCOMPARE(report.exitCode, 2);  // logged, not answered: automatic approval is off
    QVERIFY(!console.awaitLine("[card] 009번(127.0.0.9)").isEmpty());
    QCOMPARE(console.errors(), QString());
    QCOMPARE(console.terminate(), 0);
    device.terminate();
    device.waitForFinished();
}

void TestPrograms::badCommandsRunNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown") << "bogus"
                             << "unknown command 'bogus'";
    QTest::newRow("too few") << "poll 0"
                             << "'poll' takes 2 arguments, not 1";
    QTest::newRow("too many") << "version now"
                              << "'version' takes 0 arguments, not 1";
    // Each of these rows is one character over its limit: "12" for an INDEX of one, "012" for an
    // ID of two and eleven digits for a CARD of ten.
    QTest::newRow("INDEX longer than its field") << "ok 12 01"
                                                 << "INDEX takes at most 1 character as its field does: 12";
    QTest::newRow("ID longer than its field") << "poll 0 012"
                                              << "ID takes at most 2 characters as its field does: 012";
    QTest::newRow("card longer than its field") << "approved 12345678901"
                                                << "CARD takes at most 10 characters as its field does";
    QTest::newRow("auto neither on nor off") << "auto maybe"
                                             << "'auto' takes on or off, not maybe";
}

void TestPrograms::badCommandsRunNothing()
{
    QFETCH(QString, command);
    QFETCH(QString, error);
    HeadlessConsole console({"--commands"});
    QVERIFY(console.listening());
    DeviceLink device = loopback::connectDevice(console.port());
    QVERIFY(!console.awaitLine("Client Connected").isEmpty());
    // The answer to "list" shows that the console has got past the bad command and still takes
    // others. Only after that does it mean something that no frame was logged and that the device
    // received no bytes.
    console.command(command + "\nlist");
    QVERIFY(!console.awaitLine("[list] count 1").isEmpty());
    // The error arrives on a different pipe from the answer to "list", so it may come later and is
    // waited for separately.
    QTRY_VERIFY(console.errors().contains(error));
    // One line end in total: the reason and the list of commands share a line, and "list" itself
    // adds no complaint.
    QCOMPARE(console.errors().count(u'\n'), 1);
    QVERIFY(console.errors().contains(
        "(commands: poll INDEX ID, ok INDEX ID, error INDEX ID, version, retry, send INDEX TEXT, sendhex INDEX HEX, "
        "frame INDEX ID COMMAND [DATA], clear, list, stats, approved CARD, auto on|off, fault KIND [ARGS] [for "
        "ADDRESS] [next N] [chance P] [seed S]|clear|list, quit)"));
    QVERIFY(!console.output().contains("Send-->"));
    QCOMPARE(device.takeAvailable(), std::string());
}

// Every kind of line as one JSON object a line; device bytes that are not
// text survive exactly.
void TestPrograms::jsonLinesForEveryKindOfLine()
{
    HeadlessConsole console({"--commands", "--json", "--approved-card", "1234567890"});
    QVERIFY(console.listening());
    DeviceLink device = loopback::connectDevice(console.port(), "127.0.0.5");
    QVERIFY(!console.awaitLine("Client Connected").isEmpty());
    // These bytes do not start with 02, so they are no frame. They include a quote and a
    // backslash, which JSON has to escape, and FF and 80, which are not valid UTF-8 here. The log
    // must still give them exactly, as hex.
    device.send(loopback::wireBytes("FF 00 1B 22 5C 80"));
    // Waiting for the first line keeps the two sends apart. Sent back to back they could reach the
    // console in a single read.
    QVERIFY(!console.awaitLine("ff001b225c80").isEmpty());
    device.send(loopback::wireBytes("02 10 30 31 41 31 1B 22 5C 0A C9 FF 37 38 39 30 00 00"));
    QVERIFY(!console.awaitLine("\"kind\":\"sent\"").isEmpty());
    // Only position 0 is taken, so "poll 5" fails while running; 600001 is one above the largest
    // delay, so that command is refused before it runs. "quit" then ends the process with exit
    // code 0, and the output is complete when it is parsed.
    console.command("list\npoll 5 01\nfault delay 600001\nquit");
    QVERIFY(console.process().waitForFinished(5000));
    QCOMPARE(console.process().exitCode(), 0);

    QList<QJsonObject> lines;
    for (const QString &line : console.output().split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError problem;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &problem);
        QVERIFY2(problem.error == QJsonParseError::NoError && document.isObject(), qPrintable(line));
        const QJsonObject object = document.object();
        QVERIFY2(QDateTime::fromString(object["time"].toString(), Qt::ISODateWithMs).isValid(), qPrintable(line));
        // A time without an offset would also parse as a valid date, so the offset at its end is
        // checked separately.
        QVERIFY2(QRegularExpression("[+-]\\d\\d:\\d\\d$").match(object["time"].toString()).hasMatch(),
                 qPrintable(line));
        lines << object;
    }
    // Returns the first line whose field holds this text, or an empty object when there is none.
    // An empty object has no fields, so the comparisons with expected text then fail instead of
    // crashing.
    const auto find = [&](const QString &key, const QString &value) {
        for (const QJsonObject &object : lines) {
            if (object[key].toString() == value)
                return object;
        }
        return QJsonObject();
    };
    const QJsonObject raw = find("bytes", "ff001b225c80");
    QCOMPARE(raw["log"].toString(), QStringLiteral("protocol"));
    QCOMPARE(raw["kind"].toString(), QStringLiteral("received"));
    QCOMPARE(raw["text"].toString(), QStringLiteral("     Re: FF 00 1B 22 5C 80 "));
    QCOMPARE(raw["peer"].toString(), QStringLiteral("127.0.0.5"));
    QCOMPARE(raw["position"].toInt(), 0);
    const QJsonObject card = find("log", "card");
    // The card bytes are read as Latin-1, one character for each byte, so C9 and FF survive. The
    // literal is split before "7890" because a \x escape takes in all hex digits that follow it.
    QCOMPARE(card["text"].toString(), QString::fromUtf8("001번(127.0.0.5) 카드번호:")
                                          + QString::fromLatin1("\x1B\"\\\n\xC9\xFF"
                                                                "7890"));
    QVERIFY(!card.contains("bytes"));
    const QJsonObject sent = find("kind", "sent");
    // The card is not approved, so the reply is F2 for ID "01". Its check value is 06, 30, 31, 46
    // and 32 combined by exclusive or, which is 73, sent as 37 33.
    QCOMPARE(sent["bytes"].toString(), QStringLiteral("0206303146323733"));
    const QJsonObject list = find("log", "list");
    QCOMPARE(list["count"].toInt(), 1);
    QCOMPARE(list["entries"].toArray().first().toString(), QStringLiteral("0-127.0.0.5"));
    // The same as fields, for a rig: nothing to take apart.
    QCOMPARE(list["clients"].toArray(),
             QJsonArray({QJsonObject{{"position", 0}, {"address", QStringLiteral("127.0.0.5")}}}));
    QCOMPARE(find("text", "Listen start")["log"].toString(), QStringLiteral("protocol"));

    // Failures and refusals, each with its kind: the fault words' own reason.
    const QStringList errors = console.errors().split(u'\n', Qt::SkipEmptyParts);
    // Two lines in the order of the commands: first the poll that failed, then the refused delay.
    // "kind" separates them, failure for the one and fault_delay for the other.
    QCOMPARE(errors.size(), 2);
    const QJsonObject failure = QJsonDocument::fromJson(errors[0].toUtf8()).object();
    QCOMPARE(failure["error"].toString(), QStringLiteral("List index out of bounds (5)"));
    QCOMPARE(failure["kind"].toString(), QStringLiteral("failure"));
    const QJsonObject refusal = QJsonDocument::fromJson(errors[1].toUtf8()).object();
    QVERIFY(refusal["error"].toString().startsWith(
        "KIND [ARGS] [for ADDRESS] [next N] [chance P] [seed S]|clear|list is not a fault: delay takes milliseconds "
        "from 0 to 600000, not 600001: delay 600001 (commands: poll INDEX ID,"));
    QCOMPARE(refusal["kind"].toString(), QStringLiteral("fault_delay"));
}

// A received line's frame fields, against JSON written out by hand; the
// line's other keys stay as they were.
void TestPrograms::jsonReceivedLineCarriesFrameFields_data()
{
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QByteArray>("frame");
    // The check value covers the bytes from the length to the end of the card number. 10, 30, 31,
    // 41 and 31 combined by exclusive or give 61, and the ten digits add 01, which makes 60.
    QTest::newRow("02 10 30 31 41 31 ... 36 30: card report, check value right")
        << "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30" << QByteArray(R"json({"fields":[
               {"name":"STX","offset":0,"length":1,"value":"02","verdict":"right","note":""},
               {"name":"length","offset":1,"length":1,"value":"10","verdict":"right","note":"16 bytes follow"},
               {"name":"device ID","offset":2,"length":2,"value":"01","verdict":"unchecked","note":""},
               {"name":"command","offset":4,"length":2,"value":"A1","verdict":"unchecked","note":""},
               {"name":"card number","offset":6,"length":10,"value":"1234567890","verdict":"unchecked","note":""},
               {"name":"check value","offset":16,"length":2,"value":"60","verdict":"right","note":""}]})json");
    // Ten equal digits cancel out under exclusive or, so only 10, 30, 37, 41 and 31 count, which
    // gives 67. The frame carries 3A, and the note has to name the right value.
    QTest::newRow("02 10 30 37 41 31 ... 33 41: card report, check value wrong")
        << "02 10 30 37 41 31 39 39 39 39 39 39 39 39 39 39 33 41" << QByteArray(R"json({"fields":[
               {"name":"STX","offset":0,"length":1,"value":"02","verdict":"right","note":""},
               {"name":"length","offset":1,"length":1,"value":"10","verdict":"right","note":"16 bytes follow"},
               {"name":"device ID","offset":2,"length":2,"value":"07","verdict":"unchecked","note":""},
               {"name":"command","offset":4,"length":2,"value":"A1","verdict":"unchecked","note":""},
               {"name":"card number","offset":6,"length":10,"value":"9999999999","verdict":"unchecked","note":""},
               {"name":"check value","offset":16,"length":2,"value":"3A","verdict":"wrong","note":"should be \"67\""}]})json");
    // Once the first byte is wrong nothing after it is taken apart, so the frame has a single
    // field although three bytes came.
    QTest::newRow("FF 00 1B: not a frame") << "FF 00 1B" << QByteArray(R"json({"fields":[
               {"name":"STX","offset":0,"length":1,"value":"FF","verdict":"wrong","note":"it starts with FF, not STX (02)"}]})json");
}

void TestPrograms::jsonReceivedLineCarriesFrameFields()
{
    QFETCH(QString, wire);
    QFETCH(QByteArray, frame);
    HeadlessConsole console({"--json", "--no-auto-approve"});
    QVERIFY(console.listening());
    DeviceLink device = loopback::connectDevice(console.port(), "127.0.0.6");
    QVERIFY(!console.awaitLine("Client Connected").isEmpty());
    device.send(loopback::wireBytes(qPrintable(wire)));
    // remove() changes wire itself, so the bytes have to be sent before this line. The log writes
    // them in lower case without spaces.
    const QString hex = wire.remove(u' ').toLower();
    const QString line = console.awaitLine("\"bytes\":\"" + hex + '"');
    QVERIFY(!line.isEmpty());

    const QJsonObject received = QJsonDocument::fromJson(line.toUtf8()).object();
    const QJsonObject expected = QJsonDocument::fromJson(frame).object();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(received["frame"].toObject(), expected);
    // keys() returns the names in sorted order, which is why the expected list is alphabetical.
    // Comparing the whole list also catches a key that was added or lost.
    QCOMPARE(QStringList(received.keys()),
             QStringList({"bytes", "frame", "kind", "log", "peer", "position", "text", "time"}));
    QCOMPARE(received["kind"].toString(), QStringLiteral("received"));
    QCOMPARE(received["peer"].toString(), QStringLiteral("127.0.0.6"));
}

void TestPrograms::consoleUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "cardconsole 1.0.0";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--approved-card";
    QTest::newRow("--help-all, which --help lists") << QStringList{"--help-all"} << 0 << "--approved-card";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "Unknown option 'bogus'";
    QTest::newRow("options without --headless") << QStringList{"--port", "9000"} << 2 << "add --headless";
    QTest::newRow("port not a number") << QStringList{"--headless", "--port", "abc"} << 2
                                       << "--port: 'abc' is not a valid integer value";
    QTest::newRow("port out of range") << QStringList{"--headless", "--port", "-1"} << 2
                                       << "--port: Port -1 is out of range: use 1 to 65535";
    // $10000 is hex for 65536, one above the highest port. The message names the decimal value,
    // which shows that the text was read as hex before the range was checked.
    QTest::newRow("port in hex") << QStringList{"--headless", "--port", "$10000"} << 2
                                 << "--port: Port 65536 is out of range";
    QTest::newRow("approved card longer than its field")
        << QStringList{"--headless", "--approved-card", "12345678901"} << 2
        << "--approved-card takes at most 10 characters, not 11: 12345678901";
    QTest::newRow("end with the input, but none is read")
        << QStringList{"--headless", "--end-with-input"} << 2 << "--end-with-input needs --commands";
}

void TestPrograms::consoleUsage()
{
    QFETCH(QStringList, arguments);
    const Run console = run(CARDCONSOLE_PATH, arguments);
    QTEST(console.exitCode, "exitCode");
    QFETCH(QString, says);
    // The rows do not say which stream a text belongs to, so both are searched together.
    QVERIFY2((console.out + console.err).contains(says), qPrintable(console.out + console.err));
}

// Every option the program refuses without --headless says so in --help.
void TestPrograms::helpNamesWhatNeedsHeadless_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--port") << QStringList{"--port", "9000"};
    QTest::newRow("--approved-card") << QStringList{"--approved-card", "1234567890"};
    QTest::newRow("--no-auto-approve") << QStringList{"--no-auto-approve"};
    QTest::newRow("--commands") << QStringList{"--commands"};
    QTest::newRow("--json") << QStringList{"--json"};
}

void TestPrograms::helpNamesWhatNeedsHeadless()
{
    QFETCH(QStringList, arguments);
    const Run refused = run(CARDCONSOLE_PATH, arguments);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("add --headless"), qPrintable(refused.err));

    // The option's entry in the help: its line and the wrapped lines below.
    const QStringList help = run(CARDCONSOLE_PATH, {"--help"}).out.split(u'\n');
    QString entry;
    bool inEntry = false;
    // A line with a dash after two spaces begins an option; it opens the entry when its name
    // matches. The space after the name keeps a longer option with the same beginning out. A line
    // indented by three spaces or more continues the current entry, and any other line ends it.
    for (const QString &line : help) {
        if (line.startsWith("  -"))
            inEntry = line.startsWith("  " + arguments[0] + ' ');
        else if (!line.startsWith("   "))
            inEntry = false;
        // Wrapped lines are joined with single spaces, so the sentence is found even where the
        // help breaks it between two words.
        if (inEntry)
            entry += ' ' + line.trimmed();
    }
    QVERIFY2(entry.contains("Needs --headless."), qPrintable(help.join(u'\n')));
}

// The JSON time's offset is the zone's, whatever the zone, and the time with
// it is the moment the line was written. POSIX TZ strings give zones with no
// summer time, so the offset is known exactly.
void TestPrograms::jsonTimeCarriesTheZoneOffset_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("offset");
    QTest::newRow("UTC") << "UTC0"
                         << "+00:00";
    // POSIX counts the number after the name westwards, opposite to the usual sign: 3:30 is three
    // and a half hours behind UTC and -5:45 is ahead of it. The part in angle brackets is only the
    // zone's name.
    QTest::newRow("-03:30") << "<-0330>3:30"
                            << "-03:30";
    QTest::newRow("+05:45") << "<+0545>-5:45"
                            << "+05:45";
}

void TestPrograms::jsonTimeCarriesTheZoneOffset()
{
    QFETCH(QString, zone);
    QFETCH(QString, offset);
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);  // stamps are to the millisecond
    HeadlessConsole console({"--json"}, zone);
    QVERIFY(console.listening());
    const QDateTime after = QDateTime::currentDateTimeUtc();
    const QJsonObject listening = QJsonDocument::fromJson(console.awaitLine("Listen start").toUtf8()).object();
    const QString time = listening["time"].toString();
    const QRegularExpression pattern("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}([+-]\\d\\d:\\d\\d)$");
    QVERIFY2(pattern.match(time).hasMatch(), qPrintable(time));
    QCOMPARE(pattern.match(time).captured(1), offset);
    // QDateTime compares moments, not the digits of the local time. A stamp with the right digits
    // and a wrong offset would therefore land outside the short span between before and after.
    const QDateTime moment = QDateTime::fromString(time, Qt::ISODateWithMs);
    QVERIFY2(moment >= before && moment <= after,
             qPrintable(QStringLiteral("%1 is not between %2 and %3")
                            .arg(time, before.toString(Qt::ISODateWithMs), after.toString(Qt::ISODateWithMs))));
}

void TestPrograms::simulatorArgumentErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("card too short") << QStringList{"report", "123"} << "a card number has 10 characters, not 3: 123";
    QTest::newRow("card too long") << QStringList{"report", "12345678901"} << "a card number has 10 characters, not 11";
    QTest::newRow("ID of one character") << QStringList{"--id", "1", "report", "1234567890"}
                                         << "a device ID has 2 characters: 1";
    QTest::newRow("no command") << QStringList{} << "no command given";
    QTest::newRow("unknown command") << QStringList{"dance"} << "unknown command dance";
    QTest::newRow("unknown option") << QStringList{"--colour", "red", "listen"} << "unknown option --colour";
    QTest::newRow("port not a number") << QStringList{"--port", "x", "listen"} << "option --port does not take x";
    QTest::newRow("missing value") << QStringList{"listen", "--port"} << "option --port needs a value";
    QTest::newRow("answer not hex bytes")
        << QStringList{"--answer-poll", "02 0G", "listen"} << "option --answer-poll does not take 02 0G";
    // The row relies on nothing listening on port 1 of this machine, so that the connection is
    // refused at once.
    QTest::newRow("unreachable host") << QStringList{"--host", "127.0.0.1", "--port", "1", "report", "1234567890"}
                                      << "cannot connect to 127.0.0.1:1: Connection refused";
    // The top-level domain .invalid is reserved and never resolves. The expected message stops
    // before the resolver's own reason, which the comparison by beginning allows.
    QTest::newRow("unknown host") << QStringList{"--host", "no-such-host.invalid", "report", "1234567890"}
                                  << "cannot resolve host";
}

void TestPrograms::simulatorArgumentErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run result = cardsim(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.startsWith("cardsim: " + message), qPrintable(result.err));
    // One line end means that the reason is all that is printed, with no usage text after it.
    QCOMPARE(result.err.count('\n'), 1);
}

// More devices than the console's descriptor limit lets in, all staying
// connected: the console keeps the last 32 descriptors for itself however
// long they wait (a retry must not let one more in each time), and lets the
// waiting ones in as soon as others leave.
void TestPrograms::devicesBeyondTheLimitWaitForRoom()
{
    // Descriptors 0 to 167 are open to use, since 200 - 32 = 168. With 260 devices, some have to
    // wait whatever else the console holds open.
    constexpr int limit = 200, kept = 32, devices = 260;
    HeadlessProcess console({"--approved-card", "1234567890"}, [](QProcess &process) {
        // The modifier runs in the child process after the fork and before the console is
        // executed, so neither the closed descriptors nor the lower limit touches this test
        // process.
        process.setChildProcessModifier([] {
            // Only its standard streams: what this process holds open would
            // count against the console's limit.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            // The soft and the hard limit are set to the same value, so the console cannot raise
            // its own limit above it.
            const rlimit tight{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_NOFILE, &tight);
        });
    });
    QVERIFY(console.listening());
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(console.process().processId());
    // The system hands out the lowest free descriptor, so the highest one in
    // use tells how many are left above it.
    const auto highestInUse = [&] {
        int highest = -1;
        // Links to sockets in this folder point to names that do not exist as files, and QDir
        // leaves out such broken links unless System is given.
        for (const QString &entry : QDir(descriptors).entryList(QDir::Files | QDir::System))
            highest = std::max(highest, entry.toInt());
        return highest;
    };

    std::vector<DeviceLink> connected;
    for (int i = 0; i < devices; ++i)
        connected.push_back(DeviceLink::connectTo(
            "127.0.0.1", console.port(), "127.3." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1),
            std::chrono::seconds(5)));
    const auto admitted = [&] { return int(console.output().count(QStringLiteral("Client Connected"))); };
    // 200 - 32 - 20 = 148 devices must get in. The 20 leave room for the descriptors the console
    // needs for other things.
    QVERIFY(QTest::qWaitFor([&] { return admitted() >= limit - kept - 20; }, 10000));
    QTest::qWait(1000);  // ten retries of the paused accept
    const int highest = highestInUse();
    QVERIFY2(highest < limit - kept, qPrintable(QStringLiteral("descriptor %1 of %2 in use").arg(highest).arg(limit)));
    // admitted() counts log lines and so never falls when a device leaves. Ten devices closing
    // must raise it by at least ten above this value.
    const int before = admitted();
    QVERIFY(before < devices);

    for (int i = 0; i < 10; ++i)
        connected[std::size_t(i)].close();
    QVERIFY2(QTest::qWaitFor([&] { return admitted() >= before + 10; }, 3000),
             qPrintable(QStringLiteral("%1 let in after ten left").arg(admitted() - before)));
    // Letting in the waiting devices must not use up the reserve either, so the highest descriptor
    // is checked again.
    QVERIFY(highestInUse() < limit - kept);
}

// The headless console is the session on a core application: no display, no
// platform plugin, even with a platform named that does not exist. The
// process's own memory map is the witness.
void TestPrograms::headlessNeedsNoDisplayPlatform()
{
    HeadlessProcess console({"--approved-card", "1234567890"}, [](QProcess &process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
            environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "no-such-platform");
        process.setProcessEnvironment(environment);
    });
    QVERIFY(console.listening());
    QFile maps(QStringLiteral("/proc/%1/maps").arg(console.process().processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // Qt loads its display plugins from a folder named platforms, so a loaded one would appear in
    // the map by its path. On failure the message shows 120 bytes around the first match.
    QVERIFY2(!mapped.contains("/platforms/"), mapped.mid(mapped.indexOf("/platforms/") - 60, 120).constData());
    const Run approved = cardsim({"--port", console.portText(), "report", "1234567890"});
    QCOMPARE(approved.exitCode, 0);
    QCOMPARE(console.terminate(), 0);
    QCOMPARE(console.errors(), QString());
}

// Without a display the window cannot start; the program says so in one
// line of its own and ends with status 1, never with the toolkit's abort.
void TestPrograms::windowWithoutADisplayEndsWithOneLine_data()
{
    QTest::addColumn<QString>("display");   // empty: unset
    QTest::addColumn<QString>("platform");  // empty: unset
    QTest::addColumn<QString>("says");
    QTest::newRow("no DISPLAY") << ""
                                << ""
                                << "cardconsole: no display to show the window on (DISPLAY is not set)";
    // A display number with no server's socket behind it.
    int unserved = 4000;
    // Servers for X11 keep their sockets in this folder under the display number, so counting up
    // from 4000 finds a number without one.
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(unserved)))
        ++unserved;
    QTest::newRow("a DISPLAY nobody serves")
        << QStringLiteral(":%1").arg(unserved) << ""
        << "cardconsole: the window cannot be shown: no display platform could be started";
    QTest::newRow("a platform that does not exist")
        << ""
        << "no-such-platform"
        << "cardconsole: the window cannot be shown: no display platform could be started";
}

void TestPrograms::windowWithoutADisplayEndsWithOneLine()
{
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QFETCH(QString, says);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing all three first means that an empty column leaves its variable unset, whatever the
    // session running the tests has.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    if (!display.isEmpty())
        environment.insert("DISPLAY", display);
    if (!platform.isEmpty())
        environment.insert("QT_QPA_PLATFORM", platform);
    const Run window = run(CARDCONSOLE_PATH, {}, {}, 20000, environment);
    // An abort is not a normal exit, and run() would report it as -1. The value 1 therefore shows
    // that the program ended by itself.
    QCOMPARE(window.exitCode, 1);
    QVERIFY2(window.err.contains(says), qPrintable(window.err));
    QCOMPARE(window.out, QString());
}

QTEST_GUILESS_MAIN(TestPrograms)
#include "test_programs.moc"
