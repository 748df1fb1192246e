// SPDX-License-Identifier: GPL-3.0-or-later
// The Wireshark dissector in packaging/wireshark, run in the real tshark over
// captures scapy writes from a description typed here. Every expected field
// is written by hand from the frame bytes: the check values were worked out
// on paper (XOR of the bytes from LEN up to the check value).
#include <QtTest>

#include "support/capture_tools.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using capture_tools::Run;

namespace {

// SOURCE_DIR has to be a macro holding a string literal, since it is joined to the path at compile
// time. The script is thus loaded from the source tree, not from an installed copy.
const QString dissector = QStringLiteral(SOURCE_DIR "/packaging/wireshark/cardreader.lua");

// One device's session with the console, and a second device that resets
// halfway through a report. Console port PORT.
const char *const conversation = R"(
conn a 10.0.0.2:40001 10.0.0.1:PORT
conn b 10.0.0.3:40002 10.0.0.1:PORT
0.00 open a
# a report the console approves
0.10 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30
0.11 con a 02 06 30 31 46 31 37 30
# a report split over two segments, rejected; a poll in the same segment
0.50 dev a 02 10 30 31 41 31 39 39 39 39
0.52 dev a 39 39 39 39 39 39 36 31
0.53 con a 02 06 30 31 46 32 37 33 02 05 30 31 52 35 36
# the device answers the poll with a command the protocol does not name
0.60 dev a 02 06 30 31 50 31 36 36
# a version request and a retry request, sent by hand
0.70 con a 02 06 30 31 42 32 37 37
0.80 con a 02 05 30 31 4E 34 41
# line noise (one byte of it an STX with too small a length), then a poll
# echoed back with a wrong check value
0.90 dev a FF 02 01 0A 02 05 30 31 52 35 37
1.00 open b
1.10 dev b 02 10 30 32 41 31 35 35
1.20 rst b
2.00 fin a
)";

// Replaces the word in both conn lines, so the two devices talk to the same console port.
QString describedOn(int port)
{
    return QString::fromLatin1(conversation).replace(QStringLiteral("PORT"), QString::number(port));
}

// What tshark shows of every packet the dissector decoded, one row each:
// sender | command | name | device ID | card | check | right | should be | outside.
const QStringList fieldArguments = {QStringLiteral("-T"), QStringLiteral("fields"),
                                    QStringLiteral("-E"), QStringLiteral("separator=|"),
                                    QStringLiteral("-e"), QStringLiteral("ip.src"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.cmd"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.cmd_name"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.device_id"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.card"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.check"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.check_ok"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.check_expected"),
                                    QStringLiteral("-e"), QStringLiteral("cardreader.outside")};

// One row per packet, in capture order. Values of several frames in one packet are joined by
// commas, and a report split over two segments appears once, in the packet that completes it. The
// filter tests pick rows by index, so a row added in the middle shifts their expectations.
const QStringList everyDecodedPacket = {
    QStringLiteral("10.0.0.2|A1|card report|01|1234567890|60|1|60|"),
    QStringLiteral("10.0.0.1|F1|OK approval|01||70|1|70|"),
    QStringLiteral("10.0.0.2|A1|card report|01|9999999999|61|1|61|"),
    QStringLiteral("10.0.0.1|F2,R|error approval,poll|01,01||73,56|1,1|73,56|"),
    QStringLiteral("10.0.0.2|P1|unknown|01||66|1|66|"),
    QStringLiteral("10.0.0.1|B2|version request|01||77|1|77|"),
    QStringLiteral("10.0.0.1|N|retry request|01||4A|1|4A|"),
    QStringLiteral("10.0.0.2|R|poll|01||57|0|56|ff02010a"),
    // The reset of device b, which cut its report short: no field of a frame.
    QStringLiteral("10.0.0.3||||||||"),
};

// Skipping empty parts drops what follows the last newline. A packet with no values still counts
// as a row, because its separators remain.
QStringList rows(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// Each test types a conversation, has it written as a capture, runs tshark over it and compares
// the printed rows. The tests share just the temporary folder and the two helpers, so they can run
// singly.
class TestDissector : public QObject {
    Q_OBJECT

private:
    // Removed with its contents when the test object is destroyed. Tests run for several data rows
    // may write the same file name again, which is fine because each row reads its capture before
    // the next one is made.
    QTemporaryDir m_dir;

    // A capture of `description` in the temporary folder.
    QString capture(const QString &name, const QString &description, const QString &link = QStringLiteral("raw"))
    {
        const QString path = m_dir.filePath(name);
        // An empty string means success; otherwise it holds the reason for the failure.
        const QString failure = capture_tools::makeCapture(path, description, link);
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
        // The helper returns a value, so it cannot use QVERIFY, which leaves with a plain return.
        // It hands back an empty path instead, and each caller checks for that.
        return failure.isEmpty() ? path : QString();
    }

    // Reads the file with the dissector loaded. The caller's options follow the file name, which
    // suits filters and field lists but not -G, which has to come first.
    Run tshark(const QString &file, const QStringList &more)
    {
        return capture_tools::run(
            QStringLiteral("tshark"),
            QStringList{QStringLiteral("-X"), QStringLiteral("lua_script:") + dissector, QStringLiteral("-r"), file}
                + more);
    }

private slots:
    void initTestCase();
    void decodesEveryFrame_data();
    void decodesEveryFrame();
    void displayFiltersSelect_data();
    void displayFiltersSelect();
    void wrongCheckValueIsExpertInfo();
    void resetConnectionShowsNoFrame();
    void decodeAsReachesAPortTheHeuristicMisses();
    void strayLengthByteHidesNothing_data();
    void strayLengthByteHidesNothing();
    void answersArePairedWithWhatTheyAnswer();
    void cutShortFrameIsShownAtTheEnd_data();
    void cutShortFrameIsShownAtTheEnd();
    void fieldsAreListedWithGFirst();
};

// Qt Test calls this slot before the others by its name, and a failure here skips them all. A
// missing tool is then reported once, by name, instead of as a row of puzzling mismatches.
void TestDissector::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const Run version = capture_tools::run(QStringLiteral("tshark"), {QStringLiteral("--version")});
    QVERIFY2(version.exitCode == 0, "tshark is needed (scripts/setup.sh installs it)");
    // Importing the module is the real check: Python may be installed without scapy. It uses the
    // interpreter named in the capture tools.
    const Run scapy = capture_tools::run(capture_tools::python,
                                         {QStringLiteral("-c"), QStringLiteral("import scapy.all")});
    QVERIFY2(scapy.exitCode == 0, "python3-scapy is needed (scripts/setup.sh installs it)");
}

void TestDissector::decodesEveryFrame_data()
{
    // Every row is compared with the same expected packets, so neither the link layer nor the port
    // may change what is decoded.
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("raw IPv4 as the console records, port 8111") << QStringLiteral("raw") << 8111 << QStringList();
    QTest::newRow("Ethernet, as tshark records loopback") << QStringLiteral("ether") << 8111 << QStringList();
    QTest::newRow("Linux cooked, as tshark records any") << QStringLiteral("cooked") << 8111 << QStringList();
    // No option names this port, so the dissector has to recognise the conversation by its
    // content. That works because the first segment with data starts with a whole frame.
    QTest::newRow("port 9000, found by the heuristic") << QStringLiteral("raw") << 9000 << QStringList();
    QTest::newRow("port 9000, Decode As")
        << QStringLiteral("raw") << 9000
        << QStringList{QStringLiteral("-d"), QStringLiteral("tcp.port==9000,cardreader")};
}

void TestDissector::decodesEveryFrame()
{
    QFETCH(QString, link);
    QFETCH(int, port);
    QFETCH(QStringList, options);
    // Both rows on port 9000 write the same file, with the same content.
    const QString file = capture(QStringLiteral("every-%1-%2.pcap").arg(link).arg(port), describedOn(port), link);
    QVERIFY(!file.isEmpty());

    // The bare protocol name as a filter drops the handshake, the plain acknowledgements and the
    // FINs, which carry nothing of the protocol. The row's own options come first, so Decode As
    // applies to the whole reading.
    const Run decoded = tshark(file, options + QStringList{QStringLiteral("-Y"), QStringLiteral("cardreader")}
                                         + fieldArguments);
    QVERIFY2(decoded.exitCode == 0, qPrintable(decoded.err));
    QCOMPARE(rows(decoded.out), everyDecodedPacket);
}

void TestDissector::displayFiltersSelect_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("check_ok == 0: the echoed poll alone")
        << QStringLiteral("cardreader.check_ok == 0") << QStringList{everyDecodedPacket[7]};
    // The second match is the split report. Its command byte came in the first segment, but its
    // fields belong to the packet that completed it.
    QTest::newRow("cmd == \"A1\": both reports, the split one too")
        << QStringLiteral("cardreader.cmd == \"A1\"") << QStringList{everyDecodedPacket[0], everyDecodedPacket[2]};
    QTest::newRow("card == \"9999999999\"")
        << QStringLiteral("cardreader.card == \"9999999999\"") << QStringList{everyDecodedPacket[2]};
    // A filter matches when any value in the packet does. The console's packet holds F2 and R, so
    // it is selected for its second frame and printed with both.
    QTest::newRow("cmd_name == \"poll\": the console's and the echoed one")
        << QStringLiteral("cardreader.cmd_name == \"poll\"")
        << QStringList{everyDecodedPacket[3], everyDecodedPacket[7]};
    QTest::newRow("outside: the line noise")
        << QStringLiteral("cardreader.outside") << QStringList{everyDecodedPacket[7]};
    // Device 02 sent its ID before the reset, but a report that never became whole must not yield
    // a device ID.
    QTest::newRow("device_id == \"02\": the reset device's half report, never whole")
        << QStringLiteral("cardreader.device_id == \"02\"") << QStringList();
}

void TestDissector::displayFiltersSelect()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    const QString file = capture(QStringLiteral("filters.pcap"), describedOn(8111));
    QVERIFY(!file.isEmpty());

    const Run selected = tshark(file, QStringList{QStringLiteral("-Y"), filter} + fieldArguments);
    // An unknown field name makes tshark fail, so this check keeps a misspelt filter from passing
    // as one that selects nothing.
    QVERIFY2(selected.exitCode == 0, qPrintable(selected.err));
    QCOMPARE(rows(selected.out), expected);
}

void TestDissector::wrongCheckValueIsExpertInfo()
{
    const QString file = capture(QStringLiteral("expert.pcap"), describedOn(8111));
    QVERIFY(!file.isEmpty());
    const Run warned = tshark(file,
                              {QStringLiteral("-Y"), QStringLiteral("cardreader.check_wrong"), QStringLiteral("-T"),
                               QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("_ws.expert.message")});
    QVERIFY2(warned.exitCode == 0, qPrintable(warned.err));
    // The packet has two expert messages, joined by a comma in the order of the bytes. The poll's
    // bytes 05 30 31 52 XOR to 56, while the frame carries 57.
    QCOMPARE(rows(warned.out), QStringList{QStringLiteral("4 bytes outside a frame,Check value wrong (should be 56)")});

    // The one-line summary names the verdict too.
    const Run summary = tshark(file,
                               {QStringLiteral("-Y"), QStringLiteral("cardreader.check_ok == 0"), QStringLiteral("-T"),
                                QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("_ws.col.Info")});
    // The info column joins its parts with a semicolon, again with the stray bytes first.
    QCOMPARE(rows(summary.out),
             QStringList{QStringLiteral("4 bytes outside a frame; poll 01 [check value wrong (should be 56)]")});
}

void TestDissector::resetConnectionShowsNoFrame()
{
    const QString file = capture(QStringLiteral("reset.pcap"), describedOn(8111));
    QVERIFY(!file.isEmpty());
    // The reset device's packets: SYN, ACK, the half report, the reset; none
    // carries a frame, and the reset is there (it shows the report cut short,
    // see cutShortFrameIsShownAtTheEnd).
    const Run device = tshark(file, {QStringLiteral("-Y"), QStringLiteral("ip.src == 10.0.0.3"), QStringLiteral("-T"),
                                     QStringLiteral("fields"), QStringLiteral("-E"), QStringLiteral("separator=|"),
                                     QStringLiteral("-e"), QStringLiteral("tcp.len"), QStringLiteral("-e"),
                                     QStringLiteral("tcp.flags.reset"), QStringLiteral("-e"),
                                     QStringLiteral("cardreader.cmd")});
    QVERIFY2(device.exitCode == 0, qPrintable(device.err));
    // The third packet carries the eight bytes of the half report, yet its command column is empty
    // like the others. The list stands in parentheses because the macro would otherwise split it
    // at its commas.
    QCOMPARE(rows(device.out), (QStringList{QStringLiteral("0|0|"), QStringLiteral("0|0|"), QStringLiteral("8|0|"),
                                            QStringLiteral("0|1|")}));
}

void TestDissector::decodeAsReachesAPortTheHeuristicMisses()
{
    // No segment starts with a frame, so only Decode As makes this
    // conversation the protocol.
    const QString description = QStringLiteral("conn a 10.0.0.2:40001 10.0.0.1:9100\n"
                                               "0.0 open a\n"
                                               "0.1 dev a 48 45 4C 4C 4F 0D 0A\n"
                                               "0.2 con a 0D 0A 02 05 30 31 52 35 36\n"
                                               "0.3 fin a\n");
    const QString file = capture(QStringLiteral("decode-as.pcap"), description);
    QVERIFY(!file.isEmpty());

    // Without Decode As nothing may be claimed: the device's bytes hold no frame, and the
    // console's segment has two stray bytes before its poll.
    const Run guessed = tshark(file, QStringList{QStringLiteral("-Y"), QStringLiteral("cardreader")} + fieldArguments);
    QVERIFY2(guessed.exitCode == 0, qPrintable(guessed.err));
    QCOMPARE(rows(guessed.out), QStringList());

    const Run decoded = tshark(file, QStringList{QStringLiteral("-d"), QStringLiteral("tcp.port==9100,cardreader"),
                                                 QStringLiteral("-Y"), QStringLiteral("cardreader")}
                                         + fieldArguments);
    QVERIFY2(decoded.exitCode == 0, qPrintable(decoded.err));
    // A packet without any frame is still shown as the protocol, with its seven bytes in the last
    // column. In the second packet the poll is found behind the two stray bytes and its check
    // value holds.
    QCOMPARE(rows(decoded.out), (QStringList{QStringLiteral("10.0.0.2||||||||48454c4c4f0d0a"),
                                             QStringLiteral("10.0.0.1|R|poll|01||56|1|56|0d0a")}));
}

// Four reports of device 01, cards 1111111111 to 4444444444: ten equal
// digits cancel out, so each has the check value of 10 30 31 41 31, 61.
namespace {
// The digit becomes the second half of a byte written in hexadecimal, so '2' gives "32 " ten
// times. It works for '0' to '9' alone, and the trailing space parts the card from the check
// value.
QString reportOfCard(char digit)
{
    return QStringLiteral("02 10 30 31 41 31 ") + QStringLiteral("3%1 ").arg(QLatin1Char(digit)).repeated(10)
         + QStringLiteral("36 31");
}
}  // namespace

void TestDissector::strayLengthByteHidesNothing_data()
{
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QStringList>("expected");  // command | card | outside, per packet

    const QString r1 = reportOfCard('1'), r2 = reportOfCard('2'), r3 = reportOfCard('3'), r4 = reportOfCard('4');
    // 02 F0 claims 240 bytes more; the reports after it must still show.
    QTest::newRow("all in one segment") << QStringList{
        QStringLiteral("02 F0 ") + r1 + u' ' + r2 + u' ' + r3 + u' '
        + r4} << QStringList{QStringLiteral("A1,A1,A1,A1|1111111111,2222222222,3333333333,4444444444|02f0")};
    // Five segments give four rows. The stray pair has no row of its own; it is reported with the
    // first report, once the bytes after it show that it starts no frame.
    QTest::newRow("the stray pair alone, then a report a segment")
        << QStringList{QStringLiteral("02 F0"), r1, r2, r3, r4}
        << QStringList{QStringLiteral("A1|1111111111|02f0"), QStringLiteral("A1|2222222222|"),
                       QStringLiteral("A1|3333333333|"), QStringLiteral("A1|4444444444|")};
    // Here the pair ends a segment that also holds a whole report. That report must show at once,
    // while the pair waits and is counted with the second packet.
    QTest::newRow("the stray pair after the first report")
        << QStringList{r1 + QStringLiteral(" 02 F0"), r2, r3, r4}
        << QStringList{QStringLiteral("A1|1111111111|"), QStringLiteral("A1|2222222222|02f0"),
                       QStringLiteral("A1|3333333333|"), QStringLiteral("A1|4444444444|")};
}

void TestDissector::strayLengthByteHidesNothing()
{
    QFETCH(QStringList, segments);
    QFETCH(QStringList, expected);
    QString description = QStringLiteral("conn a 10.0.0.2:40001 10.0.0.1:8111\n0.00 open a\n");
    // The segment number is the tenth of a second, so five segments run from 0.1 to 0.5. A ninth
    // would coincide with the FIN at 0.90, and a tenth would read 0.10, the same time as the
    // first.
    for (int i = 0; i < segments.size(); ++i)
        description += QStringLiteral("0.%1 dev a %2\n").arg(i + 1).arg(segments[i]);
    description += QStringLiteral("0.90 fin a\n");
    const QString file = capture(QStringLiteral("stray.pcap"), description);
    QVERIFY(!file.isEmpty());

    const Run decoded = tshark(file, {QStringLiteral("-Y"), QStringLiteral("cardreader"), QStringLiteral("-T"),
                                      QStringLiteral("fields"), QStringLiteral("-E"), QStringLiteral("separator=|"),
                                      QStringLiteral("-e"), QStringLiteral("cardreader.cmd"), QStringLiteral("-e"),
                                      QStringLiteral("cardreader.card"), QStringLiteral("-e"),
                                      QStringLiteral("cardreader.outside")});
    QVERIFY2(decoded.exitCode == 0, qPrintable(decoded.err));
    QCOMPARE(rows(decoded.out), expected);
}

// A report answered 250 ms later; a poll, a version request and a retry
// request, each followed by a frame from the device (the one after the retry
// is a report of its own, rejected); a report answered with another device's
// ID. Two passes (-2), so that a report also shows the frame it was
// answered in.
void TestDissector::answersArePairedWithWhatTheyAnswer()
{
    // The packet numbers in the margin are what the expected rows refer to, so a line added to
    // this conversation moves every number after it. The last approval has a correct check value,
    // 00; its device ID is the one thing wrong with it.
    const QString file = capture(
        QStringLiteral("pairs.pcap"),
        QStringLiteral("conn a 10.0.0.2:40001 10.0.0.1:8111\n"
                       "0.00 open a\n"                                                       // packets 1 to 3
                       "0.10 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30\n"  // 4 report
                       "0.35 con a 02 06 30 31 46 31 37 30\n"                                // 5 approval
                       "0.50 con a 02 05 30 31 52 35 36\n"                                   // 6 poll
                       "0.52 dev a 02 06 30 31 50 31 36 36\n"                                // 7 its reply
                       "0.60 con a 02 06 30 31 42 32 37 37\n"                                // 8 version request
                       "0.65 dev a 02 06 30 31 50 31 36 36\n"                                // 9 its reply
                       "0.70 con a 02 05 30 31 4E 34 41\n"                                   // 10 retry request
                       "0.71 dev a 02 10 30 31 41 31 39 39 39 39 39 39 39 39 39 39 36 31\n"  // 11 its reply, a report
                       "0.72 con a 02 06 30 31 46 32 37 33\n"                                // 12 rejection
                       "0.80 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30\n"  // 13 report
                       "0.81 con a 02 06 37 46 46 31 30 30\n"                                // 14 approval for 7F
                       "0.90 fin a\n"));
    QVERIFY(!file.isEmpty());

    const Run paired = tshark(
        file,
        {QStringLiteral("-2"), QStringLiteral("-Y"), QStringLiteral("cardreader"), QStringLiteral("-T"),
         QStringLiteral("fields"), QStringLiteral("-E"), QStringLiteral("separator=|"), QStringLiteral("-e"),
         QStringLiteral("frame.number"), QStringLiteral("-e"), QStringLiteral("cardreader.cmd"), QStringLiteral("-e"),
         QStringLiteral("cardreader.response_to"), QStringLiteral("-e"), QStringLiteral("cardreader.response_time"),
         QStringLiteral("-e"), QStringLiteral("cardreader.response_in")});
    QVERIFY2(paired.exitCode == 0, qPrintable(paired.err));
    // Times are the differences of those typed above: packet 5 at 0.35 answers packet 4 at 0.10,
    // which gives 0.25. Packet 11 stands on both sides, as the reply to the retry request in 10
    // and as a report answered in 12. Packet 14 is paired with 13 although its device ID differs.
    QCOMPARE(rows(paired.out), (QStringList{
                                   QStringLiteral("4|A1|||5"),
                                   QStringLiteral("5|F1|4|0.250000000|"),
                                   QStringLiteral("6|R|||7"),
                                   QStringLiteral("7|P1|6|0.020000000|"),
                                   QStringLiteral("8|B2|||9"),
                                   QStringLiteral("9|P1|8|0.050000000|"),
                                   QStringLiteral("10|N|||11"),
                                   QStringLiteral("11|A1|10|0.010000000|12"),
                                   QStringLiteral("12|F2|11|0.010000000|"),
                                   QStringLiteral("13|A1|||14"),
                                   QStringLiteral("14|F1|13|0.010000000|"),
                               }));

    // Only the answer for 7F is flagged, with both IDs.
    const Run flagged = tshark(file, {QStringLiteral("-Y"), QStringLiteral("cardreader.device_id_differs"),
                                      QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
                                      QStringLiteral("frame.number"), QStringLiteral("-e"),
                                      QStringLiteral("_ws.expert.message")});
    QVERIFY2(flagged.exitCode == 0, qPrintable(flagged.err));
    // No separator is set here, so tshark puts a tab between the two columns.
    QCOMPARE(rows(flagged.out), QStringList{QStringLiteral("14\tDevice ID 7F differs from its report's (01)")});
}

void TestDissector::cutShortFrameIsShownAtTheEnd_data()
{
    // The ending is one line of the capture description, added after the cut approval. The packet
    // number expected depends on which side ends the connection and how.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("expected");  // frame | sender | cut short | frame length

    // The console's approval cut after 3 bytes; then the connection ends.
    // Packets: 1 to 3 the handshake, 4 the report, 5 the three bytes.
    QTest::newRow("the console closes: its FIN (packet 6)")
        << QStringLiteral("0.30 confin a\n") << QStringLiteral("6|10.0.0.1|020630|8");
    // Packet 6 is the device's FIN, which ends its own direction and leaves the console free to
    // send more. The approval is known to be cut short once the console's FIN arrives in packet 7.
    QTest::newRow("the device closes first: the console's FIN after it (packet 7)")
        << QStringLiteral("0.30 fin a\n") << QStringLiteral("7|10.0.0.1|020630|8");
    // A reset ends both directions at once, so the console's three bytes are reported in a packet
    // whose sender is the device.
    QTest::newRow("the device resets: both sides end (packet 6)")
        << QStringLiteral("0.30 rst a\n") << QStringLiteral("6|10.0.0.2|020630|8");
}

void TestDissector::cutShortFrameIsShownAtTheEnd()
{
    QFETCH(QString, ending);
    QFETCH(QString, expected);
    // The approval's length byte 06 stands for a frame of 8 bytes, the start byte and the length
    // byte included, of which three are sent.
    const QString file = capture(QStringLiteral("cut-short.pcap"),
                                 QStringLiteral("conn a 10.0.0.2:40001 10.0.0.1:8111\n"
                                                "0.00 open a\n"
                                                "0.10 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30\n"
                                                "0.20 con a 02 06 30\n")
                                     + ending);
    QVERIFY(!file.isEmpty());

    const Run cut = tshark(
        file, {QStringLiteral("-Y"), QStringLiteral("cardreader.cut_short"), QStringLiteral("-T"),
               QStringLiteral("fields"), QStringLiteral("-E"), QStringLiteral("separator=|"), QStringLiteral("-e"),
               QStringLiteral("frame.number"), QStringLiteral("-e"), QStringLiteral("ip.src"), QStringLiteral("-e"),
               QStringLiteral("cardreader.cut_short"), QStringLiteral("-e"), QStringLiteral("cardreader.frame_len"),
               QStringLiteral("-e"), QStringLiteral("_ws.expert.message")});
    QVERIFY2(cut.exitCode == 0, qPrintable(cut.err));
    const QStringList found = rows(cut.out);
    // Checked before the row is used: on an empty list this fails and returns, so found[0] is
    // never read out of range.
    QCOMPARE(found.size(), 1);
    // The expert message is asked for last, so the first four columns can be compared whole and
    // everything after them taken as the message.
    QCOMPARE(found[0].section(u'|', 0, 3), expected);
    // Beside what TCP says of the FIN or RST.
    QVERIFY2(found[0].section(u'|', 4).contains(
                 QStringLiteral(",Frame cut short by the connection's end: 3 of its 8 bytes, from frame 5")),
             qPrintable(found[0]));

    // Shown with the protocol, so `-Y cardreader` finds it beside the report.
    const Run shown = tshark(file, {QStringLiteral("-Y"), QStringLiteral("cardreader"), QStringLiteral("-T"),
                                    QStringLiteral("fields"), QStringLiteral("-e"), QStringLiteral("frame.number")});
    // Packet 5, which carried the three bytes, is not in the list: the incomplete frame shows at
    // the connection's end and not where its bytes arrived.
    QCOMPARE(rows(shown.out), (QStringList{QStringLiteral("4"), expected.section(u'|', 0, 0)}));
}

// tshark takes -G only as its first option: with -X first it prints nothing.
void TestDissector::fieldsAreListedWithGFirst()
{
    // Calls the tool directly, because the tshark helper puts -X first and also names a capture
    // file, which a field listing does not need.
    const Run listed = capture_tools::run(QStringLiteral("tshark"),
                                          {QStringLiteral("-G"), QStringLiteral("fields"), QStringLiteral("-X"),
                                           QStringLiteral("lua_script:") + dissector});
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
    // In the listing a line for a field starts with F, then come its descriptive name and its
    // filter name, parted by tabs. The pattern keeps the fields whose filter name begins with the
    // protocol's.
    const QStringList fields = listed.out.split(u'\n').filter(
        QRegularExpression(QStringLiteral("^F\t[^\t]*\tcardreader\\.")));
    QStringList names;
    // Sections count from 0, so 2 is the filter name.
    for (const QString &field : fields)
        names << field.section(u'\t', 2, 2);
    // Sorting makes the comparison independent of the order in which the dissector registers its
    // fields. A new field has to be added to the expected list in its alphabetical place.
    names.sort();
    // The fields, and the expert infos a filter can name too.
    QCOMPARE(names, (QStringList{QStringLiteral("cardreader.card"), QStringLiteral("cardreader.check"),
                                 QStringLiteral("cardreader.check_expected"), QStringLiteral("cardreader.check_ok"),
                                 QStringLiteral("cardreader.check_wrong"), QStringLiteral("cardreader.cmd"),
                                 QStringLiteral("cardreader.cmd_name"), QStringLiteral("cardreader.cut_short"),
                                 QStringLiteral("cardreader.cut_short_frame"), QStringLiteral("cardreader.device_id"),
                                 QStringLiteral("cardreader.device_id_differs"), QStringLiteral("cardreader.frame_len"),
                                 QStringLiteral("cardreader.len"), QStringLiteral("cardreader.outside"),
                                 QStringLiteral("cardreader.outside_frame"), QStringLiteral("cardreader.response_in"),
                                 QStringLiteral("cardreader.response_time"), QStringLiteral("cardreader.response_to"),
                                 QStringLiteral("cardreader.stx")}));

    // Runs the same options with -X in front. The exit code is left unchecked; what matters is
    // that no field of the protocol is listed, so this fails if a tshark comes to accept the other
    // order.
    const Run otherOrder = capture_tools::run(QStringLiteral("tshark"),
                                              {QStringLiteral("-X"), QStringLiteral("lua_script:") + dissector,
                                               QStringLiteral("-G"), QStringLiteral("fields")});
    QCOMPARE(otherOrder.out.split(u'\n').filter(QStringLiteral("cardreader.")), QStringList());
}

// No window is needed, since all output is read from the tools' text. The moc file included below
// is required because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDissector)
#include "test_dissector.moc"
