// SPDX-License-Identifier: GPL-3.0-or-later
// Record Capture: the console's traffic as TCP/IPv4 packets in a pcap file.
// The packet bytes are checked against headers worked out by hand (their
// checksums with a separate one's complement sum, and by tshark); whole
// captures that the real session and the headless console recorded over
// loopback are read back with tshark and capinfos and compared, packet by
// packet, with conversations written out by hand.
#include <QtTest>

#include "capture_menu.h"
#include "console_log.h"
#include "console_session.h"
#include "event_dispatch.h"
#include "failure.h"
#include "log_view.h"
#include "pcap_recorder.h"
#include "support/console_fixture.h"
#include "support/context_menu.h"
#include "support/headless_process.h"
#include "support/listening_session.h"
#include "support/loopback.h"
#include "support/small_file_system.h"
#include "support/wire.h"
#include "tcp_conversation.h"
#include "tcp_segment.h"

#include <QFileDialog>
#include <QMenu>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace loopback;

namespace {

// --- the reference tools ------------------------------------------------------

bool haveTool(const char *name)
{
    return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
}

#define REQUIRE_TSHARK()                                                                                               \
    do {                                                                                                               \
        if (!haveTool("tshark") || !haveTool("capinfos"))                                                              \
            QSKIP("tshark and capinfos are not installed (scripts/setup.sh installs them)");                           \
    } while (false)

// The tool's standard output; its standard error (tshark's note that it runs
// as root) is left aside.
QString runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(tool));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning("%s %s: %s", qPrintable(tool), qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One packet of a capture as tshark shows it:
// "device > console PA 1 1 02 10 30 ...", the ends named when address and
// port are the device's or the console's, the flags by their letters, the
// sequence and acknowledgement numbers relative to each side's start.
struct Ends {
    QString deviceAddress;
    int devicePort = 0;
    QString consoleAddress;
    int consolePort = 0;

    QString name(const QString &address, const QString &port) const
    {
        if (address == deviceAddress && port.toInt() == devicePort)
            return QStringLiteral("device");
        if (address == consoleAddress && port.toInt() == consolePort)
            return QStringLiteral("console");
        return address + u':' + port;
    }
};

QString flagLetters(const QString &hexFlags)
{
    bool ok = false;
    const int flags = hexFlags.toInt(&ok, 16);
    static const QMap<int, QString> letters{{0x002, "S"},  {0x012, "SA"}, {0x010, "A"},
                                            {0x018, "PA"}, {0x011, "FA"}, {0x014, "RA"}};
    return ok && letters.contains(flags) ? letters[flags] : hexFlags;
}

QString spacedHex(const QString &plainHex)
{
    QString spaced;
    for (qsizetype at = 0; at + 1 < plainHex.size(); at += 2)
        spaced += plainHex.mid(at, 2).toUpper() + u' ';
    return spaced.trimmed();
}

QStringList conversationAsShown(const QString &file, const Ends &ends)
{
    const QString shown = runTool("tshark",
                                  {"-r", file,          "-Y", QStringLiteral("tcp.port == %1").arg(ends.devicePort),
                                   "-T", "fields",      "-e", "ip.src",
                                   "-e", "tcp.srcport", "-e", "ip.dst",
                                   "-e", "tcp.dstport", "-e", "tcp.flags",
                                   "-e", "tcp.seq",     "-e", "tcp.ack",
                                   "-e", "tcp.payload"});
    QStringList rows;
    for (const QString &line : shown.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() < 8) {
            rows << line;
            continue;
        }
        rows << QStringLiteral("%1 > %2 %3 %4 %5 %6")
                    .arg(ends.name(f[0], f[1]), ends.name(f[2], f[3]), flagLetters(f[4]), f[5], f[6], spacedHex(f[7]))
                    .trimmed();
    }
    return rows;
}

// Packets whose IPv4 or TCP checksum tshark finds wrong.
QString badChecksums(const QString &file)
{
    return runTool("tshark", {"-r", file, "-o", "ip.check_checksum:TRUE", "-o", "tcp.check_checksum:TRUE", "-Y",
                              "ip.checksum.status != 1 || tcp.checksum.status != 1"});
}

// What tshark's TCP analysis finds wrong with the sequence and
// acknowledgement numbers: nothing, for a consistent capture.
QString analysisWarnings(const QString &file)
{
    return runTool("tshark", {"-r", file, "-Y", "tcp.analysis.flags"});
}

// --- the devices' side ----------------------------------------------------------

int localPort(const DeviceLink &device)
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    ::getsockname(device.descriptor(), reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

// The frames of these runs, each check value worked out by hand (the XOR of
// every byte after STX, as two hex characters).
const char *const reportCard1234567890From01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
const char *const reportCard9999999999From02 = "02 10 30 32 41 31 39 39 39 39 39 39 39 39 39 39 36 32";
const char *const reportWithWrongCheckValue = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58";
const char *const approve01 = "02 06 30 31 46 31 37 30";
const char *const reject02 = "02 06 30 32 46 32 37 30";
const char *const poll01 = "02 05 30 31 52 35 36";
const char *const garbage = "FF 00 FE 0D 0A";

// One recorded run of the session with three devices, kept for the checks
// that read it.
struct SessionRun {
    QTemporaryDir folder;
    QString file;
    QString consoleAddress = QStringLiteral("127.0.0.1");
    int consolePort = 0;
    QMap<QString, Ends> devices;  // by scenario
    QStringList frameLines;       // the "     Re: " and "Send-->: " lines, in order
    QStringList failures;
    bool ok = false;
};

const SessionRun &sessionRun()
{
    static SessionRun run;
    static bool done = false;
    if (done)
        return run;
    done = true;
    run.file = run.folder.filePath("session.pcap");
    ListeningSession console;
    console.session.setField(OperatorField::ApprovedCard, QStringLiteral("1234567890"));
    QString error;
    if (!console.session.startCapture(run.file, &error))
        qFatal("cannot capture: %s", qPrintable(error));
    run.consolePort = console.port;

    // A: an approved report, a rejected one, then it closes.
    {
        DeviceLink a = console.device("127.0.0.2");
        run.devices["approved, rejected, closed by the device"] = {"127.0.0.2", localPort(a), run.consoleAddress,
                                                                   console.port};
        qsizetype expected = console.lines.size() + 2;
        a.send(wireBytes(reportCard1234567890From01));
        if (receive(a, 8) != wireBytes(approve01))
            qFatal("no approval");
        console.awaitLines(expected);
        expected += 2;
        a.send(wireBytes(reportCard9999999999From02));
        if (receive(a, 8) != wireBytes(reject02))
            qFatal("no rejection");
        console.awaitLines(expected);
        a.close();
        console.awaitLines(expected + 1);  // Client Disconnected
    }
    // B: polled and answering, a report split over two reads, garbage, and
    // still connected when the console stops listening.
    DeviceLink b = console.device("127.0.0.3");
    run.devices["polled, split report, garbage, DISCON"] = {"127.0.0.3", localPort(b), run.consoleAddress,
                                                            console.port};
    // C: two frames in one read, a wrong check value, then a reset.
    DeviceLink c = console.device("127.0.0.4");
    run.devices["two frames in one read, wrong check value, reset"] = {"127.0.0.4", localPort(c), run.consoleAddress,
                                                                       console.port};
    console.refresh();
    qsizetype expected = console.lines.size() + 1;
    console.session.setField(OperatorField::Index,
                             QString::number(console.session.ServerSocket1->firstPositionWithPeerAddress("127.0.0.3")));
    console.session.setField(OperatorField::DeviceId, QStringLiteral("01"));
    dispatchEvent([&] { console.session.pollDevice(); });
    if (receive(b, 7) != wireBytes(poll01))
        qFatal("no poll");
    b.send(wireBytes(poll01));
    console.awaitLines(++expected);
    const std::string report = wireBytes(reportCard1234567890From01);
    b.send(report.substr(0, 9));
    console.awaitLines(++expected);
    b.send(report.substr(9));
    console.awaitLines(++expected);
    b.send(wireBytes(garbage));
    console.awaitLines(++expected);

    c.send(wireBytes(reportCard1234567890From01) + wireBytes(reportCard9999999999From02));
    if (receive(c, 8) != wireBytes(approve01))
        qFatal("no approval for two frames");
    expected += 2;
    console.awaitLines(expected);
    c.send(wireBytes(reportWithWrongCheckValue));
    if (receive(c, 8) != wireBytes(approve01))
        qFatal("no approval for a wrong check value");
    expected += 2;
    console.awaitLines(expected);
    c.reset();
    expected += 2;  // the error line and Client Disconnected
    console.awaitLines(expected);

    dispatchEvent([&] { console.session.stopListening(); });
    console.session.stopCapture();
    for (const QString &line : std::as_const(console.lines)) {
        if (line.startsWith("     Re: ") || line.startsWith("Send-->: "))
            run.frameLines << line;
    }
    run.failures = console.failures;
    run.ok = true;
    return run;
}

// --- files that fail or lag ---------------------------------------------------

}  // namespace

class TestCapture : public QObject {
    Q_OBJECT
private slots:
    void internetChecksum_data();
    void internetChecksum();
    void packetBytes_data();
    void packetBytes();
    void largeSendIsSplitAndAcknowledged();
    void sessionConversations_data();
    void sessionConversations();
    void sessionCaptureIsConsistent();
    void captureBytesAreTheLoggedBytes();
    void largeFreeTextAsTsharkSeesIt();
    void connectionOpenBeforeTheCaptureJoinsIt();
    void deviceThatResetsBeforeItIsListedIsCaptured();
    void errorEndsShowWhoEndedIt_data();
    void errorEndsShowWhoEndedIt();
    void headlessCaptureEndsWithTheProgram_data();
    void headlessCaptureEndsWithTheProgram();
    void pacedFramesAreCapturedWhenTheyGoOut();
    void headlessRefusesAFileItCannotWrite_data();
    void headlessRefusesAFileItCannotWrite();
    void captureOptionOnTheCommandLine_data();
    void captureOptionOnTheCommandLine();
    void fullDiskStopsTheCapture();
    void slowFileStopsTheCaptureAtItsBound();
    void menuItemInProtocolViewOnly();
};

// RFC 1071's worked example, and the IPv4 header most often shown worked
// out (its checksum is B861; summed with it in place the result is 0).
void TestCapture::internetChecksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("checksum");
    QTest::newRow("00 01 F2 03 F4 F5 F6 F7") << wire("00 01 F2 03 F4 F5 F6 F7") << 0x220D;
    QTest::newRow("IPv4 header, checksum zero")
        << wire("45 00 00 73 00 00 40 00 40 11 00 00 C0 A8 00 01 C0 A8 00 C7") << 0xB861;
    QTest::newRow("IPv4 header, checksum in place")
        << wire("45 00 00 73 00 00 40 00 40 11 B8 61 C0 A8 00 01 C0 A8 00 C7") << 0x0000;
    QTest::newRow("odd length: 01 02 03") << wire("01 02 03") << 0xFBFD;  // ~(0x0102 + 0x0300)
    QTest::newRow("nothing") << QByteArray() << 0xFFFF;
}

void TestCapture::internetChecksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, checksum);
    QCOMPARE(int(TcpPacket::internetChecksum(std::string_view(bytes.constData(), std::size_t(bytes.size())))),
             checksum);
}

// Whole packets, their two checksums worked out apart from the code (a
// one's complement sum over the IPv4 header, and over the pseudo-header,
// TCP header and payload).
void TestCapture::packetBytes_data()
{
    QTest::addColumn<quint32>("source");
    QTest::addColumn<int>("sourcePort");
    QTest::addColumn<quint32>("destination");
    QTest::addColumn<int>("destinationPort");
    QTest::addColumn<quint32>("sequence");
    QTest::addColumn<quint32>("acknowledgement");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("identification");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("packet");
    QTest::newRow("SYN 127.0.0.2:40001 > 127.0.0.1:8111")
        << 0x7F000002u << 40001 << 0x7F000001u << 8111 << 0x11223344u << 0u << 0x02 << 1 << QByteArray()
        << wire("45 00 00 28 00 01 40 00 40 06 3C CC 7F 00 00 02 7F 00 00 01 "
                "9C 41 1F AF 11 22 33 44 00 00 00 00 50 02 FF FF B1 88 00 00");
    QTest::newRow("PSH-ACK 02 06 30 31 46 32 37 33 at sequence FFFFFFFF")
        << 0x7F000001u << 8111 << 0x7F000002u << 40001 << 0xFFFFFFFFu << 0x11223345u << 0x18 << 7
        << wire("02 06 30 31 46 32 37 33")
        << wire("45 00 00 30 00 07 40 00 40 06 3C BE 7F 00 00 01 7F 00 00 02 "
                "1F AF 9C 41 FF FF FF FF 11 22 33 45 50 18 FF FF 01 CD 00 00 02 06 30 31 46 32 37 33");
    QTest::newRow("odd payload 02 05 30 31 52 from 192.168.0.20")
        << 0xC0A80014u << 51000 << 0x0A000001u << 8111 << 1000u << 2000u << 0x18 << 2 << wire("02 05 30 31 52")
        << wire("45 00 00 2D 00 02 40 00 40 06 70 0C C0 A8 00 14 0A 00 00 01 "
                "C7 38 1F AF 00 00 03 E8 00 00 07 D0 50 18 FF FF 6E 34 00 00 02 05 30 31 52");
    QTest::newRow("RST-ACK 10.255.1.200:65535 > 172.16.0.9:1")
        << 0x0AFF01C8u << 65535 << 0xAC100009u << 1 << 0x80000000u << 0x7FFFFFFFu << 0x14 << 65535 << QByteArray()
        << wire("45 00 00 28 FF FF 40 00 40 06 81 F0 0A FF 01 C8 AC 10 00 09 "
                "FF FF 00 01 80 00 00 00 7F FF FF FF 50 14 FF FF F6 EF 00 00");
}

void TestCapture::packetBytes()
{
    QFETCH(quint32, source);
    QFETCH(int, sourcePort);
    QFETCH(quint32, destination);
    QFETCH(int, destinationPort);
    QFETCH(quint32, sequence);
    QFETCH(quint32, acknowledgement);
    QFETCH(int, flags);
    QFETCH(int, identification);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, packet);
    TcpSegment segment;
    segment.source = {source, quint16(sourcePort)};
    segment.destination = {destination, quint16(destinationPort)};
    segment.sequence = sequence;
    segment.acknowledgement = acknowledgement;
    segment.flags = quint8(flags);
    segment.window = 65535;
    segment.identification = quint16(identification);
    const std::string built = TcpPacket::build(segment,
                                               std::string_view(payload.constData(), std::size_t(payload.size())));
    QCOMPARE(QByteArray::fromStdString(built).toHex(' '), packet.toHex(' '));
}

namespace {
struct Collected : TcpPacketSink {
    QStringList rows;
    std::uint32_t deviceStart = 0, consoleStart = 0;
    void write(std::int64_t, const TcpSegment &segment, std::string_view payload) override
    {
        const bool fromDevice = segment.source.port == 40001;
        const std::uint32_t own = fromDevice ? deviceStart : consoleStart;
        const std::uint32_t other = fromDevice ? consoleStart : deviceStart;
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(fromDevice ? "device" : "console", flagLetters(QString::number(segment.flags, 16)))
                    .arg(segment.sequence - own)
                    .arg(segment.flags & TcpFlags::ack ? segment.acknowledgement - other : 0)
                    .arg(payload.size());
    }
};
}  // namespace

// 70,000 bytes sent at once: the largest segment (65,495 bytes), then the
// device's ACK it would have sent before the rest could fill its window,
// then the other 4,505 bytes. The sequence numbers wrap past 2^32 on the way.
void TestCapture::largeSendIsSplitAndAcknowledged()
{
    Collected sink;
    sink.deviceStart = 0xFFFFFF00u;
    sink.consoleStart = 0xFFFF0000u;
    TcpConversation conversation({0x7F000002, 40001}, {0x7F000001, 8111}, sink.deviceStart, sink.consoleStart);
    conversation.open(0, sink);
    conversation.data(0, TcpConversation::Side::Console, std::string(70000, 'x'), sink);
    conversation.data(0, TcpConversation::Side::Device, std::string(10, 'y'), sink);
    conversation.close(0, TcpConversation::Side::Console, sink);
    QCOMPARE(sink.rows, (QStringList{
                            "device S 0 0 0",
                            "console SA 0 1 0",
                            "device A 1 1 0",
                            "console PA 1 1 65495",
                            "device A 1 65496 0",
                            "console PA 65496 1 4505",
                            "device PA 1 70001 10",
                            "console FA 70001 11 0",
                            "device A 11 70002 0",
                        }));
}

void TestCapture::sessionConversations_data()
{
    QTest::addColumn<QStringList>("packets");
    QTest::newRow("approved, rejected, closed by the device") << QStringList{
        "device > console S 0 0",
        "console > device SA 0 1",
        "device > console A 1 1",
        "device > console PA 1 1 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30",
        "console > device PA 1 19 02 06 30 31 46 31 37 30",
        "device > console PA 19 9 02 10 30 32 41 31 39 39 39 39 39 39 39 39 39 39 36 32",
        "console > device PA 9 37 02 06 30 32 46 32 37 30",
        "device > console FA 37 17",
        "console > device FA 17 38",
        "device > console A 38 18",
    };
    QTest::newRow("polled, split report, garbage, DISCON") << QStringList{
        "device > console S 0 0",
        "console > device SA 0 1",
        "device > console A 1 1",
        "console > device PA 1 1 02 05 30 31 52 35 36",
        "device > console PA 1 8 02 05 30 31 52 35 36",
        "device > console PA 8 8 02 10 30 31 41 31 31 32 33",
        "device > console PA 17 8 34 35 36 37 38 39 30 36 30",
        "device > console PA 26 8 FF 00 FE 0D 0A",
        "console > device FA 8 31",
        "device > console A 31 9",
    };
    QTest::newRow("two frames in one read, wrong check value, reset") << QStringList{
        "device > console S 0 0",
        "console > device SA 0 1",
        "device > console A 1 1",
        "device > console PA 1 1 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30 "
        "02 10 30 32 41 31 39 39 39 39 39 39 39 39 39 39 36 32",
        "console > device PA 1 37 02 06 30 31 46 31 37 30",
        "device > console PA 37 9 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58",
        "console > device PA 9 55 02 06 30 31 46 31 37 30",
        "device > console RA 55 17",
    };
}

// Each device's conversation, packet by packet, as tshark reads it.
void TestCapture::sessionConversations()
{
    REQUIRE_TSHARK();
    QFETCH(QStringList, packets);
    const SessionRun &run = sessionRun();
    QVERIFY(run.ok);
    QCOMPARE(run.failures, QStringList());
    const Ends ends = run.devices.value(QTest::currentDataTag());
    QVERIFY(ends.devicePort != 0);
    QCOMPARE(conversationAsShown(run.file, ends), packets);
}

// The whole file: both checksums right in every packet, no TCP analysis
// warning, one conversation per device with its bytes, and what capinfos
// says of the file.
void TestCapture::sessionCaptureIsConsistent()
{
    REQUIRE_TSHARK();
    const SessionRun &run = sessionRun();
    QVERIFY(run.ok);
    QCOMPARE(badChecksums(run.file), QString());
    QCOMPARE(analysisWarnings(run.file), QString());

    const QString conversations = runTool("tshark", {"-r", run.file, "-q", "-z", "conv,tcp"});
    const QStringList lines = conversations.split(u'\n').filter("<->");
    QCOMPARE(lines.size(), 3);
    // Packets and bytes per device, from the tables above: 40 header bytes
    // a packet and the payloads.
    const QMap<QString, QPair<int, int>> expected{
        {"127.0.0.2", {10, 400 + 18 + 8 + 18 + 8}},
        {"127.0.0.3", {10, 400 + 7 + 7 + 9 + 9 + 5}},
        {"127.0.0.4", {8, 320 + 36 + 8 + 18 + 8}},
    };
    static const QRegularExpression totals(
        QStringLiteral(R"((\d+) +(\d+) bytes +(\d+) +(\d+) bytes +(\d+) +(\d+) bytes)"));
    for (const Ends &ends : run.devices) {
        const QString device = QStringLiteral("%1:%2").arg(ends.deviceAddress).arg(ends.devicePort);
        const QStringList found = lines.filter(device);
        QVERIFY2(found.size() == 1, qPrintable(conversations));
        QVERIFY2(found[0].contains(QStringLiteral("%1:%2").arg(run.consoleAddress).arg(run.consolePort)),
                 qPrintable(found[0]));
        const QRegularExpressionMatch match = totals.match(found[0]);
        QVERIFY2(match.hasMatch(), qPrintable(found[0]));
        QCOMPARE(match.captured(5).toInt(), expected[ends.deviceAddress].first);
        QCOMPARE(match.captured(6).toInt(), expected[ends.deviceAddress].second);
    }

    const QString info = runTool("capinfos", {run.file});
    QVERIFY2(info.contains(QRegularExpression("Number of packets: +28\\b")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("File encapsulation: +Raw IP")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("File timestamp precision: +microseconds")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("File type: +Wireshark/tcpdump/... - pcap\\b")), qPrintable(info));
}

// Every payload in the capture, in order, is the bytes of a "     Re: " or
// "Send-->: " line of the same run, from the matching side.
void TestCapture::captureBytesAreTheLoggedBytes()
{
    REQUIRE_TSHARK();
    const SessionRun &run = sessionRun();
    QVERIFY(run.ok);
    const QString shown = runTool(
        "tshark", {"-r", run.file, "-Y", "tcp.len > 0", "-T", "fields", "-e", "tcp.srcport", "-e", "tcp.payload"});
    QStringList asLines;
    for (const QString &line : shown.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        QCOMPARE(f.size(), 2);
        const QString prefix = f[0].toInt() == run.consolePort ? QStringLiteral("Send-->: ")
                                                               : QStringLiteral("     Re: ");
        asLines << prefix + spacedHex(f[1]) + u' ';
    }
    QCOMPARE(asLines, run.frameLines);
    QCOMPARE(asLines.size(), 13);
}

// Free text of 70,000 bytes through the session: two segments and the
// device's ACK between them, which tshark takes for a sound exchange (no
// full window, nothing unseen acknowledged).
void TestCapture::largeFreeTextAsTsharkSeesIt()
{
    REQUIRE_TSHARK();
    QTemporaryDir folder;
    const QString file = folder.filePath("large.pcap");
    {
        ListeningSession console;
        QString error;
        QVERIFY(console.session.startCapture(file, &error));
        DeviceLink device = console.device("127.0.0.7");
        const Ends ends{"127.0.0.7", localPort(device), "127.0.0.1", console.port};
        console.session.setField(OperatorField::Index, QStringLiteral("0"));
        console.session.setField(OperatorField::FreeText, QString(70000, u'x'));
        dispatchEvent([&] { console.session.sendFreeText(); });
        QCOMPARE(receive(device, 70000, 10s).size(), std::size_t(70000));
        device.close();
        QVERIFY(console.awaitLines(3));  // Listen start, connected, disconnected
        console.session.stopCapture();
        const QStringList rows = conversationAsShown(file, ends);
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows.mid(0, 3),
                 (QStringList{"device > console S 0 0", "console > device SA 0 1", "device > console A 1 1"}));
        QVERIFY(rows[3].startsWith("console > device PA 1 1 78 78 "));
        QCOMPARE(rows[3].count(u' '), 6 + 65495 - 1);
        QCOMPARE(rows[4], QStringLiteral("device > console A 1 65496"));
        QVERIFY(rows[5].startsWith("console > device PA 65496 1 78 78 "));
        QCOMPARE(rows[5].count(u' '), 6 + 4505 - 1);
        QCOMPARE(rows.mid(6), (QStringList{"device > console FA 1 70001", "console > device FA 70001 2",
                                           "device > console A 2 70002"}));
    }
    QCOMPARE(analysisWarnings(file), QString());
    QCOMPARE(badChecksums(file), QString());
}

// A device that connected before the capture began is in it from its next
// read on, without a handshake; the capture stopped and started again
// begins anew.
void TestCapture::connectionOpenBeforeTheCaptureJoinsIt()
{
    REQUIRE_TSHARK();
    QTemporaryDir folder;
    const QString first = folder.filePath("first.pcap"), second = folder.filePath("second.pcap");
    ListeningSession console;
    console.session.setField(OperatorField::ApprovedCard, QStringLiteral("1234567890"));
    DeviceLink device = console.device("127.0.0.8");
    const Ends ends{"127.0.0.8", localPort(device), "127.0.0.1", console.port};
    QString error;
    for (const QString &file : {first, second}) {
        QVERIFY(console.session.startCapture(file, &error));
        device.send(wireBytes(reportCard1234567890From01));
        QCOMPARE(receive(device, 8), wireBytes(approve01));
        console.session.stopCapture();
    }
    // Without a handshake tshark numbers the first byte it sees of each side 1.
    const QStringList expected{
        "device > console PA 1 1 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30",
        "console > device PA 1 19 02 06 30 31 46 31 37 30",
    };
    QCOMPARE(conversationAsShown(first, ends), expected);
    QCOMPARE(conversationAsShown(second, ends), expected);
    QCOMPARE(analysisWarnings(first), QString());
}

// A device that connects and resets before the console lists it has no
// peer left for the system to name; its connection is captured all the same,
// from what was accepted.
void TestCapture::deviceThatResetsBeforeItIsListedIsCaptured()
{
    REQUIRE_TSHARK();
    QTemporaryDir folder;
    const QString file = folder.filePath("vanished.pcap");
    ListeningSession console;
    QString error;
    QVERIFY(console.session.startCapture(file, &error));
    DeviceLink device = connectDevice(console.port, "127.0.0.9");
    const Ends ends{"127.0.0.9", localPort(device), "127.0.0.1", console.port};
    device.reset();  // before the event loop has taken the connection
    QTRY_VERIFY(console.lines.contains(QStringLiteral("Client Disconnected")));
    console.session.stopCapture();
    const QStringList shown = conversationAsShown(file, ends);
    QCOMPARE(shown.mid(0, 3),
             (QStringList{"device > console S 0 0", "console > device SA 0 1", "device > console A 1 1"}));
    QCOMPARE(shown.size(), 4);
    QVERIFY2(shown[3].startsWith("device > console R"), qPrintable(shown[3]));
    QCOMPARE(analysisWarnings(file), QString());
}

void TestCapture::errorEndsShowWhoEndedIt_data()
{
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QStringList>("ending");
    QTest::newRow("ECONNRESET: the device reset it") << ECONNRESET << QStringList{"device > console RA 1 1"};
    QTest::newRow("EPIPE: the device's end is gone") << EPIPE << QStringList{"device > console RA 1 1"};
    QTest::newRow("ETIMEDOUT: torn down, the console's end") << ETIMEDOUT << QStringList{"console > device RA 1 1"};
    QTest::newRow("ENOBUFS: still working, the console closes it")
        << ENOBUFS << QStringList{"console > device FA 1 1", "device > console A 1 2"};
}

// The connection error handler run on a live connection with the error the
// system would have reported: the capture ends the connection on the side
// and in the way the error means.
void TestCapture::errorEndsShowWhoEndedIt()
{
    REQUIRE_TSHARK();
    QFETCH(int, errorCode);
    QFETCH(QStringList, ending);
    QTemporaryDir folder;
    const QString file = folder.filePath("error.pcap");
    ListeningSession console;
    QString error;
    QVERIFY(console.session.startCapture(file, &error));
    DeviceLink device = console.device("127.0.0.9");
    const Ends ends{"127.0.0.9", localPort(device), "127.0.0.1", console.port};
    console.refresh();
    TCustomWinSocket *connection = console.session.ServerSocket1->connectionAt(0);
    dispatchEvent([&] {
        int code = errorCode;
        console.session.ServerSocket1ClientError(connection, TErrorEvent::eeGeneral, code);
    });
    QVERIFY(console.awaitLines(4));  // Listen start, connected, the error, disconnected
    console.session.stopCapture();
    QCOMPARE(console.failures, QStringList());
    QCOMPARE(conversationAsShown(file, ends),
             QStringList({"device > console S 0 0", "console > device SA 0 1", "device > console A 1 1"}) + ending);
    QCOMPARE(analysisWarnings(file), QString());
}

void TestCapture::headlessCaptureEndsWithTheProgram_data()
{
    QTest::addColumn<bool>("byQuit");
    QTest::newRow("SIGTERM") << false;
    QTest::newRow("quit") << true;
}

// The headless console's --capture: a device still connected when the
// program ends gets the console's FIN, and the file holds every packet.
void TestCapture::headlessCaptureEndsWithTheProgram()
{
    REQUIRE_TSHARK();
    QFETCH(bool, byQuit);
    QTemporaryDir folder;
    const QString file = folder.filePath("headless.pcap");
    HeadlessProcess console({"--capture", file, "--approved-card", "1234567890", "--commands"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port(), "127.0.0.5");
    device.send(wireBytes(reportCard1234567890From01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(approve01));
    QVERIFY(!console.awaitLine("Send-->: ").isEmpty());
    if (byQuit) {
        console.command("quit");
        QVERIFY(console.process().waitForFinished(5000));
        QCOMPARE(console.process().exitCode(), 0);
    } else {
        QCOMPARE(console.terminate(), 0);
    }
    QCOMPARE(console.errors(), QString());
    const Ends ends{"127.0.0.5", localPort(device), "127.0.0.1", console.port()};
    QCOMPARE(conversationAsShown(file, ends),
             (QStringList{
                 "device > console S 0 0",
                 "console > device SA 0 1",
                 "device > console A 1 1",
                 "device > console PA 1 1 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30",
                 "console > device PA 1 19 02 06 30 31 46 31 37 30",
                 "console > device FA 9 19",
                 "device > console A 19 10",
             }));
    QCOMPARE(analysisWarnings(file), QString());
    QCOMPARE(badChecksums(file), QString());
}

// Paced per device, a second answer waits for its device's pause and goes
// out from the event loop, not from the report's handler: it is captured all
// the same, after the first.
void TestCapture::pacedFramesAreCapturedWhenTheyGoOut()
{
    REQUIRE_TSHARK();
    QTemporaryDir folder;
    const QString file = folder.filePath("paced.pcap");
    HeadlessProcess console({"--capture", file, "--approved-card", "1234567890", "--pacing", "device"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port(), "127.0.0.6");
    device.send(wireBytes(reportCard1234567890From01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(approve01));
    device.send(wireBytes(reportCard1234567890From01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), wire(approve01));
    QCOMPARE(console.terminate(), 0);
    QCOMPARE(console.errors(), QString());
    const Ends ends{"127.0.0.6", localPort(device), "127.0.0.1", console.port()};
    QCOMPARE(conversationAsShown(file, ends),
             (QStringList{
                 "device > console S 0 0",
                 "console > device SA 0 1",
                 "device > console A 1 1",
                 "device > console PA 1 1 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30",
                 "console > device PA 1 19 02 06 30 31 46 31 37 30",
                 "device > console PA 19 9 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30",
                 "console > device PA 9 37 02 06 30 31 46 31 37 30",
                 "console > device FA 17 37",
                 "device > console A 37 18",
             }));
    QCOMPARE(analysisWarnings(file), QString());
}

// A file that cannot take even the pcap header: the console does not start.
void TestCapture::headlessRefusesAFileItCannotWrite_data()
{
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a full disk") << false << "No space left on device";
    // Waiting for a reader would hold the console before it listens, deaf
    // to SIGTERM.
    QTest::newRow("a named pipe nobody reads") << true << "No such device or address";
}

void TestCapture::headlessRefusesAFileItCannotWrite()
{
    QFETCH(bool, pipe);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString file = pipe ? folder.filePath("unread") : QStringLiteral("/dev/full");
    if (pipe)
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    QProcess process;
    process.start(CARDCONSOLE_PATH, {"--headless", "--port", QString::number(freePort()), "--capture", file});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    const QRegularExpression told(QStringLiteral("^\\S+ error: Cannot record a capture to %1: %2\\.\n$")
                                      .arg(QRegularExpression::escape(file), reason));
    QVERIFY2(told.match(errors).hasMatch(), qPrintable(errors));
}

void TestCapture::captureOptionOnTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");
    QTest::newRow("--help lists it") << QStringList{"--help"} << 0
                                     << "--capture <FILE>  Record the devices' traffic to FILE as a pcap capture"
                                     << "";
    QTest::newRow("with a headless option, without --headless")
        << QStringList{"--capture", "x.pcap", "--json"} << 2 << ""
        << "cardconsole: the window takes no options but --pacing, --fault, --capture, --bind, --allow and --language; "
           "add --headless to run without it "
           "(see cardconsole --help)\n";
    // The window takes it too, and refuses to start without its file.
    QTest::newRow("the window, a folder that is not there")
        << QStringList{"--capture", "/nonexistent/x.pcap"} << 1 << ""
        << "cardconsole: Cannot record a capture to /nonexistent/x.pcap: No such file or directory\n";
    QTest::newRow("an empty name") << QStringList{"--headless", "--capture", ""} << 2 << ""
                                   << "cardconsole: --capture needs a file name (see cardconsole --help)\n";
}

void TestCapture::captureOptionOnTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitStatus);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);
    QProcess process;
    // The window's toolkit notes a missing runtime folder on standard error.
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    process.start(CARDCONSOLE_PATH, arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), exitStatus);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // The help's columns depend on the longest option, so only the start of
    // the entry is compared, with its spacing made single.
    QVERIFY2(out.simplified().contains(standardOutput.simplified()), qPrintable(out));
    if (standardOutput.isEmpty())
        QCOMPARE(out, QString());
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), standardError);
}

// A disk that fills up stops the capture with the system's reason; the
// console goes on serving the device.
void TestCapture::fullDiskStopsTheCapture()
{
    SmallFileSystem small;
    if (!small.reason().isEmpty())
        QSKIP(qPrintable(small.reason()));
    ListeningSession console;
    QStringList stopped;
    QObject::connect(&console.session.events(), &SessionEvents::captureFailed,
                     [&](const SessionEvent::CaptureFailed &failed) { stopped << failed.error; });
    QString error;
    QVERIFY(console.session.startCapture(small.filePath("full.pcap"), &error));
    DeviceLink device = console.device("127.0.0.6");
    const std::string chunk(1000, 'z');
    for (int sent = 0; sent < 200 && stopped.isEmpty(); ++sent) {
        device.send(chunk, turnEventLoop);
        QTest::qWait(5);
    }
    QTRY_COMPARE_WITH_TIMEOUT(stopped, QStringList{"No space left on device"}, 5000);
    QVERIFY(!console.session.isCapturing());
    const qsizetype before = console.lines.size();
    device.send("more");
    QVERIFY(console.awaitLines(before + 1));
    // What the disk took ends with its last whole packet: capinfos reads
    // every packet and nothing cut short.
    QProcess capinfos;
    capinfos.start(QStringLiteral("capinfos"), {QStringLiteral("-c"), small.filePath("full.pcap")});
    if (!capinfos.waitForStarted())
        QSKIP("capinfos is not installed (scripts/setup.sh installs it)");
    QVERIFY(capinfos.waitForFinished(10000));
    const QString told = QString::fromUtf8(capinfos.readAllStandardOutput() + capinfos.readAllStandardError());
    QVERIFY2(capinfos.exitCode() == 0 && !told.contains(QStringLiteral("cut short")), qPrintable(told));
    QVERIFY2(told.contains(QRegularExpression(QStringLiteral("Number of packets:\\s+[1-9]"))), qPrintable(told));
}

// A file that takes nothing (a pipe nobody reads) stops the capture once
// the bound of packets waits, in about the time it takes to fill it, and
// says so; the end does not wait beyond its second.
void TestCapture::slowFileStopsTheCaptureAtItsBound()
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath("stalled");
    QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    // Open for reading, never read: writes block once the pipe is full.
    const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    PcapRecorder recorder;
    QStringList stopped;
    QObject::connect(&recorder, &PcapRecorder::failed, [&](const QString &error) { stopped << error; });
    QString error;
    QVERIFY2(recorder.start(fifo, &error), qPrintable(error));
    TcpSegment segment;
    segment.source = {0x7F000002, 40001};
    segment.destination = {0x7F000001, 8111};
    const std::string payload(1000, 'p');
    QElapsedTimer elapsed;
    elapsed.start();
    // Well past the bound, handed over as the receive path does.
    const std::size_t packets = (PcapRecorder::backlogLimit / (payload.size() + 40)) * 2;
    for (std::size_t i = 0; i < packets && recorder.isRecording(); ++i) {
        recorder.write(std::int64_t(i), segment, payload);
        if (i % 256 == 0)
            QCoreApplication::processEvents();
    }
    QVERIFY(!recorder.isRecording());
    QVERIFY(elapsed.elapsed() < 10000);
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 3000);
    static const QRegularExpression told(QStringLiteral(
        "^the file takes packets more slowly than the console reads and sends them, and 32\\.\\d MB of packets were "
        "waiting for it\\. It holds (no packet of this capture|the first [0-9,]+ packets of this capture); "
        "(later packets are not in it|a write of later packets was still under way)\\.$"));
    QVERIFY2(told.match(stopped[0]).hasMatch(), qPrintable(stopped[0]));
    ::close(reader);
}

// "Record Capture..." is in Protocol View's menu next to "Record to File...",
// and not in the card log's; choosing it starts a capture of the session.
void TestCapture::menuItemInProtocolViewOnly()
{
    ConsoleFixture console;
    QTemporaryDir folder;
    const QString path = folder.filePath("menu.pcap");
    const auto openMenu = [](LogView &view, const QString &choose, const QString &typePath) {
        QStringList texts;
        bool typed = false;
        // The file dialog the item opens gets the path typed and accepted.
        const auto fillDialog = [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || typed)
                return false;
            typed = true;
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typePath);
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
            return true;
        };
        useContextMenu(
            view.viewport(), choose, [&](QAction *action) { texts << action->text(); }, QPoint(20, 6), fillDialog);
        QTest::qWait(200);
        return texts;
    };
    const QStringList cardMenu = openMenu(*console.control<LogView>("Memo2"), {}, {});
    QVERIFY2(cardMenu.contains("Record to File...") && !cardMenu.contains("Record Capture..."),
             qPrintable(cardMenu.join(", ")));
    // Items only; the separators between the groups are left aside.
    const QStringList protocolMenu =
        openMenu(*console.control<LogView>("Memo1"), "Record Capture...", path).filter(QRegularExpression("."));
    const qsizetype recordAt = protocolMenu.indexOf("Record to File...");
    QVERIFY2(recordAt >= 0 && protocolMenu.value(recordAt + 1) == "Record Capture...",
             qPrintable(protocolMenu.join(", ")));
    QTRY_VERIFY(console.form.session().isCapturing());
    QCOMPARE(console.form.session().capturePath(), path);
    console.form.session().stopCapture();
    QVERIFY(QFileInfo(path).size() >= 24);  // the pcap file header
}

QTEST_MAIN(TestCapture)
#include "test_capture.moc"
