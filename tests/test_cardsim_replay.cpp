// SPDX-License-Identifier: GPL-3.0-or-later
// cardsim replay against the real headless console, over captures scapy
// writes from descriptions typed here. The console's answers in them are
// the approve and reject frames written out by hand; their check values
// were worked out on paper.
#include <QtTest>

#include "support/capture_tools.h"
#include "support/headless_process.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <limits>

#include <linux/close_range.h>
#include <sys/resource.h>
#include <unistd.h>

using capture_tools::Run;

namespace {

// Passes no more than the program and its arguments, so the other parameters of capture_tools::run
// keep their defaults. runningOutOfDescriptorsIsNoDifference needs one of those and calls run
// itself.
Run cardsim(const QStringList &arguments)
{
    return capture_tools::run(QStringLiteral(CARDSIM_PATH), arguments);
}

// Two devices, each on its own address: device 01 reports the approved card
// and is approved, then sends a report split over two reads, which the
// console reads as two pieces and answers neither; device 02 reports
// another card and is rejected.
const QString twoDevices = QStringLiteral(R"(
conn a 10.0.0.2:40001 10.0.0.1:8111
conn b 10.0.0.3:40002 10.0.0.1:8111
0.00 open a
0.10 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30
0.11 con a 02 06 30 31 46 31 37 30
0.20 open b
0.30 dev b 02 10 30 32 41 31 39 39 39 39 39 39 39 39 39 39 36 32
0.31 con b 02 06 30 32 46 32 37 30
0.50 dev a 02 10 30 31 41 31 35 35 35 35
0.60 dev a 35 35 35 35 35 35 36 31
0.80 fin b
0.90 fin a
)");

// Device 01 reports the approved card and is approved, at 0.1 s and again
// `secondAt` seconds later, then closes.
QString twoReportsApart(const QString &secondAt)
{
    // The marker %1 stands directly before the decimal point, so secondAt has to be whole seconds
    // in digits: "2" gives 2.10, 2.11 and 2.20, while "2.5" would give the malformed 2.5.10. With
    // "2" the capture runs from 0.00 to 2.20 and its two reports are exactly 2 s apart.
    return QStringLiteral("conn a 10.0.0.2:40001 10.0.0.1:8111\n"
                          "0.00 open a\n"
                          "0.10 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30\n"
                          "0.11 con a 02 06 30 31 46 31 37 30\n"
                          "%1.10 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30\n"
                          "%1.11 con a 02 06 30 31 46 31 37 30\n"
                          "%1.20 fin a\n")
        .arg(secondAt);
}

}  // namespace

class TestCardsimReplay : public QObject {
    Q_OBJECT

private:
    // Belongs to the test object, so a capture stays on disk while cardsim, a separate process,
    // reads it; the directory goes with the object. Rows of one test may use the same file name
    // because they run one after another and each writes its capture first.
    QTemporaryDir m_dir;

    // Returns the path of the capture, or an empty string after logging why it could not be
    // written. QVERIFY leaves the current function without a value and so does not fit in here;
    // each caller has to check the result before using it.
    QString capture(const QString &name, const QString &description, const QString &link = QStringLiteral("raw"))
    {
        const QString path = m_dir.filePath(name);
        const QString failure = capture_tools::makeCapture(path, description, link);
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
        return failure.isEmpty() ? path : QString();
    }

private slots:
    void initTestCase();
    void matchingConsoleExitsZero_data();
    void matchingConsoleExitsZero();
    void retransmissionIsPlayedOnce();
    void changedSettingListsTheDifferences_data();
    void changedSettingListsTheDifferences();
    void unpromptedConsoleFrameIsADifference();
    void noConsoleExitsTwo();
    void usageErrors_data();
    void usageErrors();
    void timingFollowsTheCaptureWithinTheCap_data();
    void timingFollowsTheCaptureWithinTheCap();
    void captureNotWholeExitsTwo_data();
    void captureNotWholeExitsTwo();
    void filesNotReplayableExitTwo_data();
    void filesNotReplayableExitTwo();
    void runningOutOfDescriptorsIsNoDifference();
};

// Qt Test calls this before the other slots and runs none of them if it fails. A machine without
// scapy therefore gives one failure with a hint instead of one for each capture.
void TestCardsimReplay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The import alone is the check: Python ends with a nonzero status when a module cannot be
    // imported.
    const Run scapy = capture_tools::run(capture_tools::python,
                                         {QStringLiteral("-c"), QStringLiteral("import scapy.all")});
    QVERIFY2(scapy.exitCode == 0, "python3-scapy is needed (scripts/setup.sh installs it)");
}

// The rows differ only in the link layer around the same packets. What cardsim prints must not
// depend on it, so the expected text stands in the test and not in a column.
void TestCardsimReplay::matchingConsoleExitsZero_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("raw IPv4, as the console records") << QStringLiteral("raw");
    QTest::newRow("Ethernet, as tshark records loopback") << QStringLiteral("ether");
    QTest::newRow("Linux cooked, as tshark records any") << QStringLiteral("cooked");
    QTest::newRow("Linux cooked v2, as newer tshark records any") << QStringLiteral("cooked2");
}

void TestCardsimReplay::matchingConsoleExitsZero()
{
    QFETCH(QString, link);
    // The link goes into the file name, so each row leaves a capture of its own, while the
    // description stays the same.
    const QString file = capture(QStringLiteral("two-devices-%1.pcap").arg(link), twoDevices, link);
    QVERIFY(!file.isEmpty());
    // With this card approved the console decides as the capture shows: device 01 with 1234567890
    // gets F1 (46 31), device 02 with 9999999999 gets F2 (46 32).
    HeadlessProcess console({QStringLiteral("--approved-card"), QStringLiteral("1234567890")});
    QVERIFY(console.listening());

    const Run replayed = cardsim({QStringLiteral("--port"), console.portText(), QStringLiteral("replay"), file});
    QVERIFY2(replayed.exitCode == 0, qPrintable(replayed.out + replayed.err));
    // The 16 bytes are the two answers of 8 bytes each. The report split over two reads adds
    // nothing, because the capture holds no answer to it and the console must again give none.
    QCOMPARE(replayed.out,
             QStringLiteral("replay: 2 connections, 16 bytes from the console in the capture: all match\n"));
    QCOMPARE(replayed.err, QString());

    // Each connection came from its own address, in the capture's order.
    QTRY_VERIFY(console.output().contains(QStringLiteral("127.0.0.3")));
    // Read once, after the wait above, so that the checks below look at the same text. The wait is
    // needed because the console is a process of its own, and its output may arrive here after
    // cardsim has already ended.
    const QString out = console.output();
    QVERIFY2(out.contains(QString::fromUtf8("[card] 001번(127.0.0.2) 카드번호:1234567890")), qPrintable(out));
    QVERIFY2(out.contains(QString::fromUtf8("[card] 002번(127.0.0.3) 카드번호:9999999999")), qPrintable(out));
    QVERIFY(out.indexOf(QStringLiteral("127.0.0.2")) < out.indexOf(QStringLiteral("127.0.0.3")));
}

// If the second copy were played too, the console would see two reports and answer twice, and its
// 16 bytes would no longer match the 8 in the capture.
void TestCardsimReplay::retransmissionIsPlayedOnce()
{
    // The device's report seen twice on the wire, the second time as a
    // retransmission: the device sent it once, and the console answered once.
    const QString file = capture(QStringLiteral("retransmitted.pcap"),
                                 QStringLiteral("conn a 10.0.0.2:40001 10.0.0.1:8111\n"
                                                "0.00 open a\n"
                                                "0.10 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30\n"
                                                "0.30 redev a\n"
                                                "0.31 con a 02 06 30 31 46 31 37 30\n"
                                                "0.50 fin a\n"));
    QVERIFY(!file.isEmpty());
    HeadlessProcess console({QStringLiteral("--approved-card"), QStringLiteral("1234567890")});
    QVERIFY(console.listening());

    const Run replayed = cardsim({QStringLiteral("--port"), console.portText(), QStringLiteral("replay"), file});
    QVERIFY2(replayed.exitCode == 0, qPrintable(replayed.out + replayed.err));
    QCOMPARE(replayed.out,
             QStringLiteral("replay: 1 connection, 8 bytes from the console in the capture: all match\n"));
}

// Byte positions count from 0. In 02 06 30 31 46 31 37 30 the approval and the rejection part at
// byte 5, 31 against 32; the check value after it changes as well, from 70 to 73 for device 01,
// but the connection still counts as one difference.
void TestCardsimReplay::changedSettingListsTheDifferences_data()
{
    QTest::addColumn<QStringList>("consoleArguments");
    QTest::addColumn<QString>("expected");

    // Another approved card: device 01 is now rejected, device 02 approved.
    QTest::newRow("another approved card")
        << QStringList{QStringLiteral("--approved-card"), QStringLiteral("9999999999")}
        << QStringLiteral("replay: 2 connections, 16 bytes from the console in the capture: 2 differences\n"
                          "connection 1 (10.0.0.2:40001, replayed from 127.0.0.2), byte 5: "
                          "expected 02 06 30 31 46 31 37 30, received 02 06 30 31 46 32 37 33\n"
                          "connection 2 (10.0.0.3:40002, replayed from 127.0.0.3), byte 5: "
                          "expected 02 06 30 32 46 32 37 30, received 02 06 30 32 46 31 37 33\n");
    // With nothing received, the first byte that differs is byte 0. A connection whose whole
    // answer is missing counts once, not once for each of its 8 bytes.
    QTest::newRow("automatic approval off: no answer at all")
        << QStringList{QStringLiteral("--approved-card"), QStringLiteral("1234567890"),
                       QStringLiteral("--no-auto-approve")}
        << QStringLiteral("replay: 2 connections, 16 bytes from the console in the capture: 2 differences\n"
                          "connection 1 (10.0.0.2:40001, replayed from 127.0.0.2), byte 0: "
                          "expected 02 06 30 31 46 31 37 30, received nothing\n"
                          "connection 2 (10.0.0.3:40002, replayed from 127.0.0.3), byte 0: "
                          "expected 02 06 30 32 46 32 37 30, received nothing\n");
}

// Plays the capture that matches in matchingConsoleExitsZero against a console set up differently.
// Differences are a result and not an error, so they belong on standard output, with status 1 and
// nothing on standard error. The text is compared whole, which also fixes the order of the
// connections.
void TestCardsimReplay::changedSettingListsTheDifferences()
{
    QFETCH(QStringList, consoleArguments);
    QFETCH(QString, expected);
    const QString file = capture(QStringLiteral("two-devices.pcap"), twoDevices);
    QVERIFY(!file.isEmpty());
    HeadlessProcess console(consoleArguments);
    QVERIFY(console.listening());

    const Run replayed = cardsim({QStringLiteral("--port"), console.portText(), QStringLiteral("replay"), file});
    QCOMPARE(replayed.exitCode, 1);
    QCOMPARE(replayed.out, expected);
    QCOMPARE(replayed.err, QString());
}

void TestCardsimReplay::unpromptedConsoleFrameIsADifference()
{
    // An operator's poll in the capture: no device segment asks for it, so
    // a replay cannot bring it about, and says so.
    const QString file = capture(QStringLiteral("manual-poll.pcap"),
                                 QStringLiteral("conn a 10.0.0.2:40001 10.0.0.1:8111\n"
                                                "0.00 open a\n"
                                                "0.10 con a 02 05 30 31 52 35 36\n"
                                                "0.20 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30\n"
                                                "0.21 con a 02 06 30 31 46 31 37 30\n"
                                                "0.30 fin a\n"));
    QVERIFY(!file.isEmpty());
    HeadlessProcess console({QStringLiteral("--approved-card"), QStringLiteral("1234567890")});
    QVERIFY(console.listening());

    const Run replayed = cardsim({QStringLiteral("--port"), console.portText(), QStringLiteral("replay"), file});
    QCOMPARE(replayed.exitCode, 1);
    // The 15 bytes are the poll of 7 and the approval of 8. Both streams begin with 02, so they
    // part at byte 1, 05 against 06. Each side is shown for 7 bytes, with dots for what follows: 8
    // more bytes expected, 1 more received. All that comes after the first differing byte is still
    // the same one difference.
    QCOMPARE(replayed.out,
             QStringLiteral("replay: 1 connection, 15 bytes from the console in the capture: 1 difference\n"
                            "connection 1 (10.0.0.2:40001, replayed from 127.0.0.2), byte 1: "
                            "expected 02 05 30 31 52 35 36 ..., received 02 06 30 31 46 31 37 ...\n"));
}

// The rows with a bad option name a.pcap, which no test here writes, and expect a complaint about
// the option: options are judged before the file is opened. The word CAPTURE is a placeholder that
// usageErrors replaces with the path of a real capture, in the arguments and in the message.
void TestCardsimReplay::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no file") << QStringList{QStringLiteral("replay")}
                             << QStringLiteral("cardsim: replay takes one capture file (see cardsim --help)\n");
    QTest::newRow("two files") << QStringList{QStringLiteral("replay"), QStringLiteral("a.pcap"),
                                              QStringLiteral("b.pcap")}
                               << QStringLiteral("cardsim: replay takes one capture file (see cardsim --help)\n");
    // An empty name is an argument all the same, so counting arguments does not catch it. It gets
    // its own message, since an error that quotes the name would show nothing.
    QTest::newRow("an empty file name")
        << QStringList{QStringLiteral("replay"), QString()}
        << QStringLiteral("cardsim: replay takes one capture file, not an empty name (see cardsim --help)\n");
    QTest::newRow("speed 0") << QStringList{QStringLiteral("--speed"), QStringLiteral("0"), QStringLiteral("replay"),
                                            QStringLiteral("a.pcap")}
                             << QStringLiteral("cardsim: option --speed does not take 0 (see cardsim --help)\n");
    QTest::newRow("speed not a number") << QStringList{QStringLiteral("--speed"), QStringLiteral("fast"),
                                                       QStringLiteral("replay"), QStringLiteral("a.pcap")}
                                        << QStringLiteral(
                                               "cardsim: option --speed does not take fast (see cardsim --help)\n");
    QTest::newRow("max gap below 0") << QStringList{QStringLiteral("--max-gap"), QStringLiteral("-1"),
                                                    QStringLiteral("replay"), QStringLiteral("a.pcap")}
                                     << QStringLiteral(
                                            "cardsim: option --max-gap does not take -1 (see cardsim --help)\n");
    QTest::newRow("max gap above an hour")
        << QStringList{QStringLiteral("--max-gap"), QStringLiteral("3601"), QStringLiteral("replay"),
                       QStringLiteral("a.pcap")}
        << QStringLiteral("cardsim: option --max-gap does not take 3601 (see cardsim --help)\n");
    QTest::newRow("capture port 0") << QStringList{QStringLiteral("--capture-port"), QStringLiteral("0"),
                                                   QStringLiteral("replay"), QStringLiteral("a.pcap")}
                                    << QStringLiteral(
                                           "cardsim: option --capture-port does not take 0 (see cardsim --help)\n");
    // The path stands twice because cardsim names the file and the reason after it begins with the
    // path again. The reason in the next row carries no path.
    QTest::newRow("no such file") << QStringList{QStringLiteral("replay"), QStringLiteral("/nonexistent/a.pcap")}
                                  << QStringLiteral("cardsim: cannot read the capture /nonexistent/a.pcap: "
                                                    "/nonexistent/a.pcap: No such file or directory\n");
    QTest::newRow("not a capture") << QStringList{QStringLiteral("replay"), QStringLiteral(SOURCE_DIR "/README.md")}
                                   << QStringLiteral("cardsim: cannot read the capture " SOURCE_DIR "/README.md: "
                                                     "unknown file format\n");
    // The connections in this capture go to port 8111, so a search for port 9000 finds none. The
    // file itself is sound, which keeps this case apart from an unreadable one.
    QTest::newRow("nothing on the console's port")
        << QStringList{QStringLiteral("--capture-port"), QStringLiteral("9000"), QStringLiteral("replay"),
                       QStringLiteral("CAPTURE")}
        << QStringLiteral("cardsim: the capture CAPTURE holds no TCP connection to port 9000\n");
}

// No answer could be compared, so the status is 2 and not the 1 of a difference, and no summary
// may appear on standard output. No host is given either; the message shows that cardsim then goes
// to 127.0.0.1.
void TestCardsimReplay::noConsoleExitsTwo()
{
    const QString file = capture(QStringLiteral("no-console.pcap"), twoDevices);
    QVERIFY(!file.isEmpty());
    const QString port = QString::number(loopback::freePort());  // nothing listens there
    const Run refused = cardsim({QStringLiteral("--port"), port, QStringLiteral("replay"), file});
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(refused.err, QStringLiteral("cardsim: cannot connect to 127.0.0.1:%1: Connection refused\n").arg(port));
    QCOMPARE(refused.out, QString());
}

void TestCardsimReplay::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString file = capture(QStringLiteral("usage.pcap"), twoDevices);
    QVERIFY(!file.isEmpty());
    // Changes only the local copies that QFETCH made. Rows without the placeholder pass through
    // unchanged, though a capture is written for them too.
    arguments.replaceInStrings(QStringLiteral("CAPTURE"), file);
    message.replace(QStringLiteral("CAPTURE"), file);

    const Run refused = cardsim(arguments);
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(refused.err, message);
    QCOMPARE(refused.out, QString());
}

// Captures that do not hold what the device sent whole: the replay says why
// and sends nothing (no console listens, so a replay that tried would fail
// with another reason). Packets are counted from 1, the handshake being the
// first three.
void TestCardsimReplay::captureNotWholeExitsTwo_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("reason");

    // Opening the connection takes packets 1 to 3, so the first line a row adds after it becomes
    // packet 4, the number the reasons speak of. The captures use the raw link, so no link header
    // adds to the packet sizes.
    const QString connection = QStringLiteral("conn a 10.0.0.2:40001 10.0.0.1:8111\n0.00 open a\n");
    // 20 bytes of IPv4 header and 20 of TCP header before the 18 of the
    // report: 58, cut to 50.
    QTest::newRow("a report cut by the snap length")
        << connection
               + QStringLiteral("snap 50\n"
                                "0.10 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30\n"
                                "0.11 con a 02 06 30 31 46 31 37 30\n"
                                "0.20 fin a\n")
        << QStringLiteral("packet 4 holds 50 of its 58 bytes (the capture's snap length cut it)");
    // The gap moves the device's stream on by 9 bytes without a packet. The second half of the
    // 18-byte report then goes out as packet 4, and fill brings the first 9 bytes as packet 5, so
    // nothing is missing and only the order is wrong.
    QTest::newRow("the report's second half before its first")
        << connection
               + QStringLiteral("0.10 gap a 9\n"
                                "0.10 dev a 34 35 36 37 38 39 30 36 30\n"
                                "0.11 fill a 02 10 30 31 41 31 31 32 33\n"
                                "0.12 con a 02 06 30 31 46 31 37 30\n"
                                "0.20 fin a\n")
        << QStringLiteral("packet 5 brings bytes from the device 10.0.0.2:40001 that belong before packet 4: "
                          "its segments are out of order");
    // The same gap without the fill: packet 4 starts 9 bytes further on than the handshake leads
    // one to expect, and no later packet brings them.
    QTest::newRow("the report's first half never captured")
        << connection
               + QStringLiteral("0.10 gap a 9\n"
                                "0.10 dev a 34 35 36 37 38 39 30 36 30\n"
                                "0.12 con a 02 06 30 31 46 31 37 30\n"
                                "0.20 fin a\n")
        << QStringLiteral("9 bytes from the device 10.0.0.2:40001 are missing before packet 4");
    // The console acknowledges 18 bytes the capture never shows; the device
    // then resets (a reset says nothing of its stream).
    QTest::newRow("a report only the console's acknowledgement tells of")
        << connection
               + QStringLiteral("0.10 gap a 18\n"
                                "0.12 con a 02 06 30 31 46 31 37 30\n"
                                "0.20 rst a\n")
        << QStringLiteral("18 bytes from the device 10.0.0.2:40001 are missing before packet 4");
}

void TestCardsimReplay::captureNotWholeExitsTwo()
{
    QFETCH(QString, description);
    QFETCH(QString, reason);
    const QString file = capture(QStringLiteral("not-whole.pcap"), description);
    QVERIFY(!file.isEmpty());
    const Run refused = cardsim(
        {QStringLiteral("--port"), QString::number(loopback::freePort()), QStringLiteral("replay"), file});
    QCOMPARE(refused.exitCode, 2);
    // The two values go in with one call of arg, so a percent sign followed by a digit in the path
    // could not be taken for the marker of the reason.
    QCOMPARE(refused.err, QStringLiteral("cardsim: the capture %1 cannot be replayed whole: %2\n").arg(file, reason));
    QCOMPARE(refused.out, QString());
}

void TestCardsimReplay::timingFollowsTheCaptureWithinTheCap_data()
{
    // This is text because twoReportsApart puts it into the description as it stands. The two
    // bounds are for the whole run of cardsim; the row as captured has no real upper bound, since
    // a slow machine may take longer without being wrong.
    QTest::addColumn<QString>("secondReportAt");  // seconds after the first
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("shortestMs");
    QTest::addColumn<int>("longestMs");
    // 2.2 s of capture: at least that as captured, about a quarter at 4x.
    // A hundred million seconds (three years), as in a capture whose clock
    // jumped: waited out as the cap says. The wait for the last answer (at
    // most 400 ms once it came) and starting the program come on top.
    QTest::newRow("2 s, as captured") << QStringLiteral("2") << QStringList() << 2100
                                      << std::numeric_limits<int>::max();
    // 2.2 s at four times the speed is 0.55 s, just above the lower bound. The upper bound lies
    // below 2.2 s, so the row fails if the option has no effect.
    QTest::newRow("2 s, --speed 4") << QStringLiteral("2")
                                    << QStringList{QStringLiteral("--speed"), QStringLiteral("4")} << 500 << 1800;
    // The long wait shrinks to 0.5 s. The upper bound of 3 s lies below the default cap of 5 s, so
    // a replay that ignored the option would fail here.
    QTest::newRow("three years, --max-gap 0.5")
        << QStringLiteral("100000000") << QStringList{QStringLiteral("--max-gap"), QStringLiteral("0.5")} << 500
        << 3000;
    QTest::newRow("three years, the default cap of 5 s")
        << QStringLiteral("100000000") << QStringList() << 5000 << 8000;
}

// Two reports on one connection, both answered as captured, with the time
// between them played as the row says.
void TestCardsimReplay::timingFollowsTheCaptureWithinTheCap()
{
    QFETCH(QString, secondReportAt);
    QFETCH(QStringList, options);
    QFETCH(int, shortestMs);
    QFETCH(int, longestMs);
    const QString file = capture(QStringLiteral("two-reports.pcap"), twoReportsApart(secondReportAt));
    QVERIFY(!file.isEmpty());
    HeadlessProcess console({QStringLiteral("--approved-card"), QStringLiteral("1234567890")});
    QVERIFY(console.listening());

    // Started only once the console listens, so its start-up does not count; the start of cardsim
    // does.
    QElapsedTimer clock;
    clock.start();
    const Run replayed = cardsim(
        options + QStringList{QStringLiteral("--port"), console.portText(), QStringLiteral("replay"), file});
    const qint64 tookMs = clock.elapsed();
    // Checked before the time, so that a replay that broke off early is reported with its own
    // message and not as one that was too quick.
    QVERIFY2(replayed.exitCode == 0, qPrintable(replayed.out + replayed.err));
    QCOMPARE(replayed.out,
             QStringLiteral("replay: 1 connection, 16 bytes from the console in the capture: all match\n"));
    QVERIFY2(tookMs >= shortestMs && tookMs < longestMs, qPrintable(QString::number(tookMs)));
}

// Files written byte by byte, as no capture tool would write them: a link
// type that carries no IPv4 to replay, and an IPv4 packet whole as captured
// but shorter than its own header says.
void TestCardsimReplay::filesNotReplayableExitTwo_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    // pcap's file header (little-endian, version 2.4, snap length 65535) and
    // link type; then each packet's header: seconds, microseconds, bytes
    // held, bytes on the wire.
    const auto header = [](quint32 linkType) {
        return QByteArray::fromHex("d4c3b2a1020004000000000000000000ffff0000")
             + QByteArray(reinterpret_cast<const char *>(&linkType), 4);
    };
    QTest::newRow("IEEE 802.11") << header(105) + QByteArray::fromHex("e8030000000000000400000004000000") + "abcd"
                                 << "has link type IEEE802_11; raw IPv4, Ethernet and Linux cooked captures can be "
                                    "replayed";
    // IPv4 (total length 80) from 10.0.0.2 to 10.0.0.1, TCP 40001 to 8111,
    // 43 bytes held of 43 on the wire.
    const QByteArray shortPacket = QByteArray::fromHex("4500005000000000400600000a0000020a000001"
                                                       "9c411faf00000001000000015018ffff00000000")
                                 + "abc";
    QTest::newRow("shorter than its header says")
        << header(101) + QByteArray::fromHex("e8030000000000002b0000002b000000") + shortPacket
        << "cannot be replayed whole: packet 1 is shorter than its IPv4 header says";
}

void TestCardsimReplay::filesNotReplayableExitTwo()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("handmade.pcap"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    out.close();
    const Run refused = cardsim(
        {QStringLiteral("--port"), QString::number(loopback::freePort()), QStringLiteral("replay"), path});
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(refused.err, QStringLiteral("cardsim: the capture %1 %2\n").arg(path, reason));
}

// Twelve connections open at once, under an open-file limit of 10: the
// replay cannot open them all, which says nothing of the console, and is
// told apart from a difference.
void TestCardsimReplay::runningOutOfDescriptorsIsNoDifference()
{
#ifdef __SANITIZE_ADDRESS__
    // Their checks open files of their own, and with none left they report
    // sound objects as broken.
    QSKIP("the sanitizers need descriptors beyond these limits");
#endif
    // The opens fall at 0.000 to 0.011 s, before the first report at 0.500, and no connection is
    // closed, so all twelve have to be open together. The two-digit padding keeps them in order:
    // without it connection 2 would open at 0.02, after connection 11 at 0.011.
    QString description;
    for (int i = 0; i < 12; ++i)
        description += QStringLiteral("conn d%1 10.0.0.%2:%3 10.0.0.1:8111\n0.0%4 open d%1\n")
                           .arg(i)
                           .arg(i + 2)
                           .arg(40000 + i)
                           .arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 0; i < 12; ++i)
        description += QStringLiteral("0.5%2 dev d%1 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30\n"
                                      "0.5%2 con d%1 02 06 30 31 46 31 37 30\n")
                           .arg(i)
                           .arg(i, 2, 10, QLatin1Char('0'));
    const QString file = capture(QStringLiteral("twelve.pcap"), description);
    QVERIFY(!file.isEmpty());
    HeadlessProcess console({QStringLiteral("--approved-card"), QStringLiteral("1234567890")});
    QVERIFY(console.listening());

    // Calls run directly to hand it the function that sets the limit, which the cardsim helper has
    // no parameter for.
    const Run replay = capture_tools::run(
        QStringLiteral(CARDSIM_PATH), {QStringLiteral("--port"), console.portText(), QStringLiteral("replay"), file},
        {}, 20000, [] {
            // Only its standard streams: what this
            // process holds open would count too.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            // Descriptors may then only be numbered 0 to 9. The standard streams take three, which
            // leaves at most seven for sockets and whatever else the program opens, too few for
            // twelve connections. The hard limit is lowered as well, so an ordinary user's process
            // cannot raise it again.
            const rlimit limit = {10, 10};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    const QString &errors = replay.err;
    QCOMPARE(replay.exitCode, 4);
    // Which connection fails depends on how many descriptors the program holds for itself, so its
    // number and address are left open; the rest of the message is fixed.
    const QRegularExpression told(QStringLiteral(
        "^cardsim: the replay ran out of system resources at connection (\\d+) of 12 \\(10\\.0\\.0\\.\\d+:\\d+\\): "
        "cannot create socket: Too many open files \\(the open-file limit is 10; ulimit -n raises it\\); "
        "nothing was compared\n$"));
    const QRegularExpressionMatch match = told.match(errors);
    QVERIFY2(match.hasMatch(), qPrintable(errors));
    // At least the first connection was opened, so the replay really ran out on the way and did
    // not fail at its start.
    QVERIFY(match.captured(1).toInt() > 1);
    QCOMPARE(replay.out, QString());
}

// Gives the test a main with QCoreApplication, so it runs without a display. The moc file has to
// be included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCardsimReplay)
#include "test_cardsim_replay.moc"
