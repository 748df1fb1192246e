// SPDX-License-Identifier: GPL-3.0-or-later
// The loop closed over the console's own recording: the headless console
// records real loopback devices with --capture, then the Wireshark dissector
// (in the real tshark) reads that file, and cardsim replays it against a
// fresh console. Every expected field and difference line is written by hand
// from the frame bytes (check values worked out on paper: XOR of the bytes
// from LEN up to the check value).
#include <QtTest>

#include "support/capture_tools.h"
#include "support/headless_process.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>

using capture_tools::Run;
using loopback::receive;
using loopback::wire;
using loopback::wireBytes;

namespace {

const QString dissector = QStringLiteral(SOURCE_DIR "/packaging/wireshark/cardreader.lua");

const char *const report01Card1234567890 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
const char *const report01Card9999999999 = "02 10 30 31 41 31 39 39 39 39 39 39 39 39 39 39 36 31";
const char *const report02Card9999999999 = "02 10 30 32 41 31 39 39 39 39 39 39 39 39 39 39 36 32";
// The first report with 61 where 60 belongs.
const char *const report01WrongCheck = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 31";
const char *const approve01 = "02 06 30 31 46 31 37 30";
const char *const reject01 = "02 06 30 31 46 32 37 33";
const char *const reject02 = "02 06 30 32 46 32 37 30";
const char *const poll01 = "02 05 30 31 52 35 36";
const char *const version01 = "02 06 30 31 42 32 37 37";
const char *const retry01 = "02 05 30 31 4E 34 41";
const char *const garbage = "FF 00 FE 0D 0A";

Run cardsim(const QStringList &arguments)
{
    return capture_tools::run(QStringLiteral(CARDSIM_PATH), arguments);
}

Run tshark(const QString &file, const QStringList &more)
{
    return capture_tools::run(
        QStringLiteral("tshark"),
        QStringList{QStringLiteral("-X"), QStringLiteral("lua_script:") + dissector, QStringLiteral("-r"), file}
            + more);
}

// sender | command | name | device ID | card | check right | should be | outside
const QStringList fieldArguments = {QStringLiteral("-T"), QStringLiteral("fields"),
                                    QStringLiteral("-E"), QStringLiteral("separator=|"),
                                    QStringLiteral("-e"), QStringLiteral("ip.src"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.cmd"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.cmd_name"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.device_id"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.card"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.check_ok"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.check_expected"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.outside")};

QStringList rows(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int localPort(const DeviceLink &device)
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    ::getsockname(device.descriptor(), reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

// Waits until the console's output holds `text` `total` times in all.
bool awaitCount(HeadlessProcess &console, const QString &text, qsizetype total)
{
    return QTest::qWaitFor([&] { return console.output().count(text) >= total; }, 5000);
}

// Every packet the dissector decoded in the recording below, as written by
// hand from the bytes sent: the split report is reassembled and shown once,
// whole; the two frames of one read share a packet; the reset device's half
// report is never a frame.
const QStringList everyDecodedPacket = {
    QStringLiteral("127.0.0.21|A1|card report|01|1234567890|1|60|"),
    QStringLiteral("127.0.0.1|F1|OK approval|01||1|70|"),
    QStringLiteral("127.0.0.22|A1|card report|02|9999999999|1|62|"),
    QStringLiteral("127.0.0.1|F2|error approval|02||1|70|"),
    QStringLiteral("127.0.0.1|R|poll|01||1|56|"),
    QStringLiteral("127.0.0.21|A1|card report|01|9999999999|1|61|"),
    QStringLiteral("127.0.0.1|F2|error approval|01||1|73|"),
    QStringLiteral("127.0.0.1|B2|version request|01||1|77|"),
    QStringLiteral("127.0.0.1|N|retry request|01||1|4A|"),
    QStringLiteral("127.0.0.21|A1|card report|01|1234567890|1|60|"),
    QStringLiteral("127.0.0.21|A1,A1|card report,card report|01,02|1234567890,9999999999|1,1|60,62|"),
    QStringLiteral("127.0.0.1|F1|OK approval|01||1|70|"),
    QStringLiteral("127.0.0.21|A1|card report|01|1234567890|0|60|"),
    QStringLiteral("127.0.0.1|F1|OK approval|01||1|70|"),
    QStringLiteral("127.0.0.21|||||||ff00fe0d0a"),
    // B's reset, which cut its half report short: no field of a frame.
    QStringLiteral("127.0.0.22|||||||"),
};

struct Recording {
    QTemporaryDir folder;
    QString file;
    int consolePort = 0;
    int portA = 0, portB = 0;
    QString failure;
};

// Device A (127.0.0.21) and device B (127.0.0.22) with a headless console
// that approves 1234567890, recorded to one file.
const Recording &recording()
{
    static Recording run;
    static bool done = false;
    if (done)
        return run;
    done = true;
    run.file = run.folder.filePath(QStringLiteral("recorded.pcap"));
    HeadlessProcess console({QStringLiteral("--capture"), run.file, QStringLiteral("--approved-card"),
                             QStringLiteral("1234567890"), QStringLiteral("--commands")});
    if (!console.listening()) {
        run.failure = QStringLiteral("the console did not listen");
        return run;
    }
    run.consolePort = console.port();
    const auto fail = [&](const char *what) -> const Recording & {
        run.failure = QString::fromLatin1(what) + QStringLiteral("\n") + console.output();
        return run;
    };
    const QString read = QStringLiteral("     Re: ");
    DeviceLink a = loopback::connectDevice(console.port(), "127.0.0.21");
    run.portA = localPort(a);
    if (!awaitCount(console, QStringLiteral("127.0.0.21"), 1))
        return fail("A not accepted");
    // An approved report, then B's rejected one.
    a.send(wireBytes(report01Card1234567890));
    if (receive(a, 8) != wireBytes(approve01))
        return fail("no approval");
    DeviceLink b = loopback::connectDevice(console.port(), "127.0.0.22");
    run.portB = localPort(b);
    b.send(wireBytes(report02Card9999999999));
    if (receive(b, 8) != wireBytes(reject02))
        return fail("no rejection");
    // The operator polls A, which answers with a report that is rejected;
    // then a version and a retry request (both to the first connection, A).
    console.command(QStringLiteral("poll 0 01"));
    if (receive(a, 7) != wireBytes(poll01))
        return fail("no poll");
    a.send(wireBytes(report01Card9999999999));
    if (receive(a, 8) != wireBytes(reject01))
        return fail("no rejection of the answer");
    console.command(QStringLiteral("version"));
    if (receive(a, 8) != wireBytes(version01))
        return fail("no version request");
    console.command(QStringLiteral("retry"));
    if (receive(a, 7) != wireBytes(retry01))
        return fail("no retry request");
    if (!awaitCount(console, QStringLiteral("Send-->: "), 5))
        return fail("sent frames not logged");
    // A report split over two reads: the console reads each piece as it
    // comes, and answers neither.
    const std::string report = wireBytes(report01Card1234567890);
    a.send(report.substr(0, 9));
    if (!awaitCount(console, read, 4))
        return fail("first piece not read");
    a.send(report.substr(9));
    if (!awaitCount(console, read, 5))
        return fail("second piece not read");
    // Two frames in one read: the console answers the first.
    a.send(wireBytes(report01Card1234567890) + wireBytes(report02Card9999999999));
    if (receive(a, 8) != wireBytes(approve01))
        return fail("no approval for two frames");
    // A wrong check value: the console does not check it, and approves.
    a.send(wireBytes(report01WrongCheck));
    if (receive(a, 8) != wireBytes(approve01))
        return fail("no approval for a wrong check value");
    if (!awaitCount(console, read, 7))
        return fail("reports not read");
    a.send(wireBytes(garbage));
    if (!awaitCount(console, read, 8))
        return fail("garbage not read");
    // B resets halfway through a report.
    b.send(report.substr(0, 8));
    if (!awaitCount(console, read, 9))
        return fail("half report not read");
    b.reset();
    if (!awaitCount(console, QStringLiteral("Client Disconnected"), 1))
        return fail("reset not seen");
    a.close();
    if (console.terminate() != 0)
        return fail("the console did not end well");
    return run;
}

// A short recording for replay: A's report approved, B's rejected, both
// closed by the device; with `manualPoll`, the operator polls A first. The
// device's local ports go to `ports`.
QString recordForReplay(const QString &file, bool manualPoll, QList<int> *ports, int *consolePort)
{
    HeadlessProcess console({QStringLiteral("--capture"), file, QStringLiteral("--approved-card"),
                             QStringLiteral("1234567890"), QStringLiteral("--commands")});
    if (!console.listening())
        return QStringLiteral("the console did not listen");
    *consolePort = console.port();
    DeviceLink a = loopback::connectDevice(console.port(), "127.0.0.21");
    ports->append(localPort(a));
    if (!awaitCount(console, QStringLiteral("127.0.0.21"), 1))
        return QStringLiteral("A not accepted");
    if (manualPoll) {
        console.command(QStringLiteral("poll 0 01"));
        if (receive(a, 7) != wireBytes(poll01))
            return QStringLiteral("no poll");
    }
    a.send(wireBytes(report01Card1234567890));
    if (receive(a, 8) != wireBytes(approve01))
        return QStringLiteral("no approval");
    if (!manualPoll) {
        DeviceLink b = loopback::connectDevice(console.port(), "127.0.0.22");
        ports->append(localPort(b));
        b.send(wireBytes(report02Card9999999999));
        if (receive(b, 8) != wireBytes(reject02))
            return QStringLiteral("no rejection");
        b.close();
    }
    a.close();
    if (!awaitCount(console, QStringLiteral("Client Disconnected"), manualPoll ? 1 : 2))
        return QStringLiteral("closes not seen\n") + console.output();
    if (console.terminate() != 0)
        return QStringLiteral("the console did not end well");
    return {};
}

// Device A (127.0.0.21) reports 1234567890 once to a console recording
// with `--fault fault`, takes the `answerBytes` bytes it gets, and closes.
// What went wrong, or nothing.
QString recordOneReport(const QString &file, const QString &fault, std::size_t answerBytes)
{
    HeadlessProcess console({QStringLiteral("--capture"), file, QStringLiteral("--approved-card"),
                             QStringLiteral("1234567890"), QStringLiteral("--fault"), fault});
    if (!console.listening())
        return QStringLiteral("the console did not listen");
    DeviceLink a = loopback::connectDevice(console.port(), "127.0.0.21");
    if (!awaitCount(console, QStringLiteral("127.0.0.21"), 1))
        return QStringLiteral("A not accepted");
    a.send(wireBytes(report01Card1234567890));
    const std::string answer = receive(a, answerBytes);
    if (answer.size() != answerBytes)
        return QStringLiteral("%1 bytes answered, not %2").arg(answer.size()).arg(answerBytes);
    a.close();
    if (!awaitCount(console, QStringLiteral("Client Disconnected"), 1))
        return QStringLiteral("the close was not seen\n") + console.output();
    if (console.terminate() != 0)
        return QStringLiteral("the console did not end well");
    return {};
}

// frame | sender | command | device ID | answers | time since | answered in,
// for every frame, over two passes (-2: a report shows where it was
// answered only once the answer was read).
const QStringList pairFieldArguments = {QStringLiteral("-2"),
                                        QStringLiteral("-Y"),
                                        QStringLiteral("cardreader"),
                                        QStringLiteral("-T"),
                                        QStringLiteral("fields"),
                                        QStringLiteral("-E"),
                                        QStringLiteral("separator=|"),
                                        QStringLiteral("-e"),
                                        QStringLiteral("frame.number"),
                                        QStringLiteral("-e"),
                                        QStringLiteral("ip.src"),
                                        QStringLiteral("-e"),
                                        QStringLiteral("cardreader.cmd"),
                                        QStringLiteral("-e"),
                                        QStringLiteral("cardreader.device_id"),
                                        QStringLiteral("-e"),
                                        QStringLiteral("cardreader.response_to"),
                                        QStringLiteral("-e"),
                                        QStringLiteral("cardreader.response_time"),
                                        QStringLiteral("-e"),
                                        QStringLiteral("cardreader.response_in")};

// recordOneReport with `fault` into the test's folder, then the pairing
// fields of its two frames, the report and the answer. What went wrong, or
// nothing.
QString recordedPair(const QString &folder, const QString &fault, QStringList *report, QStringList *answer)
{
    const QString file = folder + QStringLiteral("/") + QString(fault).replace(u' ', u'-') + QStringLiteral(".pcap");
    if (const QString failure = recordOneReport(file, fault, 8); !failure.isEmpty())
        return failure;
    const Run paired = tshark(file, pairFieldArguments);
    const QStringList found = rows(paired.out);
    if (paired.exitCode != 0 || found.size() != 2)
        return QStringLiteral("tshark: ") + paired.out + paired.err;
    *report = found[0].split(u'|');
    *answer = found[1].split(u'|');
    return {};
}

}  // namespace

class TestRecordedCaptures : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase();
    void dissectorDecodesTheRecording();
    void wrongCheckValueFilterSelectsTheBadFrame();
    void conversationBytesAreWhatWasSent();
    void replayAgainstTheSameSettingMatches();
    void replayAgainstAnotherApprovedCardDiffers();
    void replayedManualPollIsADifference();
    void answerDelayedByAFaultShowsItsLatency();
    void answerWithAnotherIdIsFlagged();
    void answerTruncatedByAFaultIsCutShort();
};

void TestRecordedCaptures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const Run version = capture_tools::run(QStringLiteral("tshark"), {QStringLiteral("--version")});
    QVERIFY2(version.exitCode == 0, "tshark is needed (scripts/setup.sh installs it)");
    const Recording &run = recording();
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
}

void TestRecordedCaptures::dissectorDecodesTheRecording()
{
    const Run decoded = tshark(recording().file,
                               QStringList{QStringLiteral("-Y"), QStringLiteral("cardreader")} + fieldArguments);
    QVERIFY2(decoded.exitCode == 0, qPrintable(decoded.err));
    QCOMPARE(rows(decoded.out), everyDecodedPacket);
}

void TestRecordedCaptures::wrongCheckValueFilterSelectsTheBadFrame()
{
    const Run selected = tshark(recording().file,
                                QStringList{QStringLiteral("-Y"), QStringLiteral("cardreader.check_ok == 0")}
                                    + fieldArguments);
    QVERIFY2(selected.exitCode == 0, qPrintable(selected.err));
    QCOMPARE(rows(selected.out), QStringList{everyDecodedPacket[12]});
}

// Per conversation, the payload bytes both ways: the capture's bytes less
// 40 header bytes (IPv4 and TCP, no options) a packet.
void TestRecordedCaptures::conversationBytesAreWhatWasSent()
{
    const Recording &run = recording();
    const Run conversations = capture_tools::run(
        QStringLiteral("tshark"),
        {QStringLiteral("-r"), run.file, QStringLiteral("-q"), QStringLiteral("-z"), QStringLiteral("conv,tcp")});
    QVERIFY2(conversations.exitCode == 0, qPrintable(conversations.err));
    const QStringList lines = conversations.out.split(u'\n').filter(QStringLiteral("<->"));
    QCOMPARE(lines.size(), 2);
    // A sent 3 reports of 18, 9 + 9, 36, 18 and 5 garbage bytes, and got
    // 3 approvals and 1 rejection of 8, a poll of 7, a version request of 8,
    // a retry request of 7. B sent 18 + 8 and got a rejection of 8.
    const QMap<QString, int> payload{
        {QStringLiteral("127.0.0.21:%1").arg(run.portA), 18 + 18 + 18 + 36 + 18 + 5 + 4 * 8 + 7 + 8 + 7},
        {QStringLiteral("127.0.0.22:%1").arg(run.portB), 18 + 8 + 8}};
    static const QRegularExpression totals(
        QStringLiteral(R"((\d+) +(\d+) bytes +(\d+) +(\d+) bytes +(\d+) +(\d+) bytes)"));
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        const QStringList found = lines.filter(it.key());
        QVERIFY2(found.size() == 1, qPrintable(conversations.out));
        const QRegularExpressionMatch match = totals.match(found[0]);
        QVERIFY2(match.hasMatch(), qPrintable(found[0]));
        QCOMPARE(match.captured(6).toInt() - 40 * match.captured(5).toInt(), it.value());
    }
}

void TestRecordedCaptures::replayAgainstTheSameSettingMatches()
{
    const QString file = m_dir.filePath(QStringLiteral("same.pcap"));
    QList<int> ports;
    int recordedPort = 0;
    const QString failure = recordForReplay(file, false, &ports, &recordedPort);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    HeadlessProcess console({QStringLiteral("--approved-card"), QStringLiteral("1234567890")});
    QVERIFY(console.listening());

    const Run replayed = cardsim({QStringLiteral("--port"), console.portText(), QStringLiteral("--capture-port"),
                                  QString::number(recordedPort), QStringLiteral("replay"), file});
    QVERIFY2(replayed.exitCode == 0, qPrintable(replayed.out + replayed.err));
    QCOMPARE(replayed.out,
             QStringLiteral("replay: 2 connections, 16 bytes from the console in the capture: all match\n"));
    QCOMPARE(replayed.err, QString());
}

void TestRecordedCaptures::replayAgainstAnotherApprovedCardDiffers()
{
    const QString file = m_dir.filePath(QStringLiteral("other-card.pcap"));
    QList<int> ports;
    int recordedPort = 0;
    const QString failure = recordForReplay(file, false, &ports, &recordedPort);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    HeadlessProcess console({QStringLiteral("--approved-card"), QStringLiteral("9999999999")});
    QVERIFY(console.listening());

    // A is now rejected (F2, check 73) and B approved (F1, check 73).
    const Run replayed = cardsim({QStringLiteral("--port"), console.portText(), QStringLiteral("--capture-port"),
                                  QString::number(recordedPort), QStringLiteral("replay"), file});
    QCOMPARE(replayed.exitCode, 1);
    QCOMPARE(replayed.out,
             QStringLiteral("replay: 2 connections, 16 bytes from the console in the capture: 2 differences\n"
                            "connection 1 (127.0.0.21:%1, replayed from 127.0.0.2), byte 5: "
                            "expected 02 06 30 31 46 31 37 30, received 02 06 30 31 46 32 37 33\n"
                            "connection 2 (127.0.0.22:%2, replayed from 127.0.0.3), byte 5: "
                            "expected 02 06 30 32 46 32 37 30, received 02 06 30 32 46 31 37 33\n")
                 .arg(ports[0])
                 .arg(ports[1]));
    QCOMPARE(replayed.err, QString());
}

// The operator's poll has no device segment before it to bring it about: the
// replay cannot make the console send it, and says so rather than calling
// the console's answers a match.
void TestRecordedCaptures::replayedManualPollIsADifference()
{
    const QString file = m_dir.filePath(QStringLiteral("manual-poll.pcap"));
    QList<int> ports;
    int recordedPort = 0;
    const QString failure = recordForReplay(file, true, &ports, &recordedPort);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    HeadlessProcess console({QStringLiteral("--approved-card"), QStringLiteral("1234567890")});
    QVERIFY(console.listening());

    const Run replayed = cardsim({QStringLiteral("--port"), console.portText(), QStringLiteral("--capture-port"),
                                  QString::number(recordedPort), QStringLiteral("replay"), file});
    QCOMPARE(replayed.exitCode, 1);
    QCOMPARE(replayed.out,
             QStringLiteral("replay: 1 connection, 15 bytes from the console in the capture: 1 difference\n"
                            "connection 1 (127.0.0.21:%1, replayed from 127.0.0.2), byte 1: "
                            "expected 02 05 30 31 52 35 36 ..., received 02 06 30 31 46 31 37 ...\n")
                 .arg(ports[0]));
}

// The approval held 300 ms: the dissector pairs it with the report and
// shows the wait.
void TestRecordedCaptures::answerDelayedByAFaultShowsItsLatency()
{
    QStringList report, answer;
    const QString failure = recordedPair(m_dir.path(), QStringLiteral("delay 300"), &report, &answer);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(report.mid(1), (QStringList{QStringLiteral("127.0.0.21"), QStringLiteral("A1"), QStringLiteral("01"),
                                         QString(), QString(), answer[0]}));
    QCOMPARE(answer.mid(1, 4),
             (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("F1"), QStringLiteral("01"), report[0]}));
    QCOMPARE(answer[6], QString());
    const double seconds = answer[5].toDouble();
    qInfo("answered %s s after the report", qPrintable(answer[5]));
    QVERIFY2(seconds >= 0.3 && seconds < 1.0, qPrintable(answer[5]));
}

// The approval sent with device ID 7F (and a check value that fits it,
// 00): paired with device 01's report all the same, and flagged.
void TestRecordedCaptures::answerWithAnotherIdIsFlagged()
{
    QStringList report, answer;
    const QString failure = recordedPair(m_dir.path(), QStringLiteral("id 7F"), &report, &answer);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(report.mid(2, 2), (QStringList{QStringLiteral("A1"), QStringLiteral("01")}));
    QCOMPARE(report[6], answer[0]);
    QCOMPARE(answer.mid(1, 4),
             (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("F1"), QStringLiteral("7F"), report[0]}));

    const Run flagged = tshark(
        m_dir.filePath(QStringLiteral("id-7F.pcap")),
        {QStringLiteral("-Y"), QStringLiteral("cardreader.device_id_differs"), QStringLiteral("-T"),
         QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("frame.number"), QStringLiteral("-e"),
         QStringLiteral("cardreader.check_ok"), QStringLiteral("-e"), QStringLiteral("_ws.expert.message")});
    QVERIFY2(flagged.exitCode == 0, qPrintable(flagged.err));
    QCOMPARE(rows(flagged.out),
             QStringList{answer[0] + QStringLiteral("\t1\tDevice ID 7F differs from its report's (01)")});
}

// Three bytes of the approval (02 06 30), then the device closes and the
// console with it: the three bytes are shown as a frame cut short on the
// console's FIN, and `-Y cardreader` finds them.
void TestRecordedCaptures::answerTruncatedByAFaultIsCutShort()
{
    const QString file = m_dir.filePath(QStringLiteral("truncate.pcap"));
    const QString failure = recordOneReport(file, QStringLiteral("truncate 3"), 3);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const Run shown = tshark(
        file,
        {QStringLiteral("-Y"), QStringLiteral("cardreader"), QStringLiteral("-T"), QStringLiteral("fields"),
         QStringLiteral("-E"), QStringLiteral("separator=|"), QStringLiteral("-e"), QStringLiteral("ip.src"),
         QStringLiteral("-e"), QStringLiteral("cardreader.cmd"), QStringLiteral("-e"), QStringLiteral("tcp.flags.fin"),
         QStringLiteral("-e"), QStringLiteral("cardreader.cut_short"), QStringLiteral("-e"),
         QStringLiteral("cardreader.frame_len"), QStringLiteral("-e"), QStringLiteral("_ws.expert.message")});
    QVERIFY2(shown.exitCode == 0, qPrintable(shown.err));
    const QStringList found = rows(shown.out);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].section(u'|', 0, 4), QStringLiteral("127.0.0.21|A1|0||18"));
    QCOMPARE(found[1].section(u'|', 0, 4), QStringLiteral("127.0.0.1||1|020630|8"));
    QVERIFY2(
        found[1].section(u'|', 5).contains(QStringLiteral("Frame cut short by the connection's end: 3 of its 8 bytes")),
        qPrintable(found[1]));
}

QTEST_GUILESS_MAIN(TestRecordedCaptures)
#include "test_recorded_captures.moc"
