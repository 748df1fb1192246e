// SPDX-License-Identifier: GPL-3.0-or-later
// Card reports end to end: a device reports over loopback, the console logs
// it and answers through its own approval commands.
#include <QtTest>

#include "pending_events.h"
#include "support/console_fixture.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <atomic>
#include <thread>

using namespace loopback;

namespace {
// Check values here are worked out by hand (the exclusive-or of LEN through
// the card number); the console never reads them.
const char *const cardReport01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
QString hexLine(const char *prefix, const QByteArray &bytes)
{
    return QString::fromLatin1(prefix) + QString::fromLatin1(bytes.toHex(' ').toUpper()) + ' ';
}

// A device that sends 'X' bytes without pause from a thread of its own, as
// fast as the console takes them, until it has sent `limit` bytes or is
// destroyed.
class StreamingDevice {
public:
    StreamingDevice(int port, const char *sourceAddress, qint64 limit)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, sourceAddress, &address.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            qFatal("cannot bind %s", sourceAddress);
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        address.sin_port = htons(quint16(port));
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            qFatal("the streaming device cannot connect");
        m_thread = std::thread([this, limit] {
            const std::string chunk(4096, 'X');
            while (!m_stop && m_sent < limit) {
                const ssize_t sent = ::send(m_fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
                if (sent < 0 && errno != EINTR)
                    return;
                m_sent += std::max<ssize_t>(sent, 0);
            }
        });
    }
    ~StreamingDevice()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);  // wakes a send blocked on a full buffer
        m_thread.join();
        ::close(m_fd);
    }
    qint64 sent() const { return m_sent; }

private:
    int m_fd = -1;
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_sent = 0;
    std::thread m_thread;
};
}  // namespace

class TestCardReports : public QObject {
    Q_OBJECT
private slots:
    void typicalRoad();
    void reportVariants_data();
    void reportVariants();
    void zeroFirstIdByteRefusesReply();
    void reportSplitOverTwoReadsIsNotJoined();
    void twoDevicesBehindOneAddress();
    void queuedReportsAnsweredInsideThePause();
    void floodOfReportsStaysWithinStack();
    void disconDuringReplyPause();
    void streamingDeviceDoesNotStarveAReport();
};

void TestCardReports::typicalRoad()
{
    ConsoleFixture console;
    console.setField("Edit5", "1234567890");
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");

    device.send(wireBytes(cardReport01));
    const QByteArray approve = wire("02 06 30 31 46 31 37 30");
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), approve);
    QElapsedTimer sincePause;
    sincePause.start();

    QCOMPARE(console.cardLines, QStringList({"001번(127.0.0.2) 카드번호:1234567890"}));
    QCOMPARE(console.protocolLines.mid(2),
             QStringList({hexLine("     Re: ", wire(cardReport01)), hexLine("Send-->: ", approve)}));
    QCOMPARE(console.field("Edit6")->text(), QStringLiteral("1234567890"));
    QCOMPARE(console.field("Edit2")->text(), QStringLiteral("0"));
    QCOMPARE(console.field("Edit4")->text(), QStringLiteral("01"));
    QCOMPARE(console.form.session().TargetIndex, 0);

    // Each answer is followed by the 200 ms pause before the console turns to
    // anything else, so this second round trip cannot end sooner.
    device.send(wireBytes(cardReport01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8)), approve);
    QVERIFY2(sincePause.elapsed() >= 150, qPrintable(QString::number(sincePause.elapsed())));
    QVERIFY(console.failures.isEmpty());
}

void TestCardReports::reportVariants_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("cardLine");  // empty: nothing in the card log
    QTest::addColumn<QByteArray>("reply");  // empty: no answer, fields untouched
    QTest::addColumn<QString>("receivedCard");
    QTest::addColumn<QString>("deviceId");

    QTest::newRow("match: OK approval") << wire(cardReport01) << true << "001번(127.0.0.2) 카드번호:1234567890"
                                        << wire("02 06 30 31 46 31 37 30") << "1234567890"
                                        << "01";
    QTest::newRow("other card: error approval")
        << wire("02 10 30 32 41 31 39 39 39 39 39 39 39 39 39 39 36 32") << true
        << "002번(127.0.0.2) 카드번호:9999999999" << wire("02 06 30 32 46 32 37 30") << "9999999999"
        << "02";
    QTest::newRow("automatic approval off: logged only")
        << wire(cardReport01) << false << "001번(127.0.0.2) 카드번호:1234567890" << QByteArray() << ""
        << "01";
    QTest::newRow("length not 0x10: neither logged nor answered")
        << wire("02 11 30 31 41 31 31 32 33 34 35 36 37 38 39 30 30 35 31") << true << "" << QByteArray() << ""
        << "01";
    QTest::newRow("command B1: logged, not answered")
        << wire("02 10 30 31 42 31 31 32 33 34 35 36 37 38 39 30 36 33") << true
        << "001번(127.0.0.2) 카드번호:1234567890" << QByteArray() << ""
        << "01";
    QTest::newRow("lowercase 0a: number 042, reply as received")
        << wire("02 10 30 61 41 31 31 32 33 34 35 36 37 38 39 30 33 30") << true
        << "042번(127.0.0.2) 카드번호:1234567890" << wire("02 06 30 61 46 31 32 30") << "1234567890"
        << "0a";
    QTest::newRow("zero byte in card: compared up to it")
        << wire("02 10 30 31 41 31 31 32 33 00 35 36 37 38 39 30 35 34") << true << "001번(127.0.0.2) 카드번호:123"
        << wire("02 06 30 31 46 32 37 33") << "123"
        << "01";
    QTest::newRow("zero second ID byte: one-character ID, reply carries 00")
        << wire("02 10 31 00 41 31 31 32 33 34 35 36 37 38 39 30 35 30") << true
        << "217번(127.0.0.2) 카드번호:1234567890" << wire("02 06 31 00 46 31 34 30") << "1234567890"
        << "1";
    QTest::newRow("wrong check value still answered")
        << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 58 58") << true
        << "001번(127.0.0.2) 카드번호:1234567890" << wire("02 06 30 31 46 31 37 30") << "1234567890"
        << "01";
    QTest::newRow("two reports in one read: only the first answered") << wire(
        "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30 02 10 30 32 41 31 39 39 39 39 39 39 39 39 39 39 36 32")
                                                                      << true << "001번(127.0.0.2) 카드번호:1234567890"
                                                                      << wire("02 06 30 31 46 31 37 30") << "1234567890"
                                                                      << "01";
    QTest::newRow("fewer than 16 bytes: no card report")
        << wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39") << true << "" << QByteArray() << ""
        << "01";
}

void TestCardReports::reportVariants()
{
    QFETCH(QByteArray, report);
    QFETCH(bool, automatic);
    QFETCH(QString, cardLine);
    QFETCH(QByteArray, reply);
    ConsoleFixture console;
    console.setField("Edit5", "1234567890");
    console.control<QCheckBox>("CheckBox1")->setChecked(automatic);
    console.setField("Edit2", "5");
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");

    device.send(report.toStdString());
    QTRY_VERIFY(console.protocolLines.contains(hexLine("     Re: ", report)));
    if (!reply.isEmpty())
        QCOMPARE(QByteArray::fromStdString(receive(device, std::size_t(reply.size()))), reply);
    QTest::qWait(20);
    QCOMPARE(QByteArray::fromStdString(device.takeAvailable()), QByteArray());

    QCOMPARE(console.cardLines, cardLine.isEmpty() ? QStringList() : QStringList({cardLine}));
    QTEST(console.field("Edit6")->text(), "receivedCard");
    QTEST(console.field("Edit4")->text(), "deviceId");
    QCOMPARE(console.field("Edit2")->text(), reply.isEmpty() ? QStringLiteral("5") : QStringLiteral("0"));
    QCOMPARE(console.protocolLines.last(),
             reply.isEmpty() ? hexLine("     Re: ", report) : hexLine("Send-->: ", reply));
    QVERIFY(console.failures.isEmpty());
}

void TestCardReports::zeroFirstIdByteRefusesReply()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    device.send(wireBytes("02 10 00 31 41 31 31 32 33 34 35 36 37 38 39 30 35 30"));
    QTRY_COMPARE(console.failures, QStringList({"The Device ID field is empty: type the device's two-character ID"}));
    QCOMPARE(console.field("Edit4")->text(), QString());
    QCOMPARE(console.form.session().TargetIndex, 0);
    QCOMPARE(console.cardLines.size(), 1);
    QCOMPARE(device.takeAvailable(), std::string());
}

void TestCardReports::reportSplitOverTwoReadsIsNotJoined()
{
    ConsoleFixture console;
    console.setField("Edit5", "1234567890");
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    device.send(wireBytes("02 10 30 31 41 31 31 32 33"));
    QTRY_VERIFY(console.protocolLines.contains("     Re: 02 10 30 31 41 31 31 32 33 "));
    device.send(wireBytes("34 35 36 37 38 39 30 36 30"));
    QTRY_VERIFY(console.protocolLines.contains("     Re: 34 35 36 37 38 39 30 36 30 "));
    QTest::qWait(50);
    QCOMPARE(device.takeAvailable(), std::string());
    QCOMPARE(console.cardLines, QStringList());
    QVERIFY(console.failures.isEmpty());
}

void TestCardReports::twoDevicesBehindOneAddress()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink earlier = console.device(port, "127.0.0.5");
    DeviceLink later = console.device(port, "127.0.0.5");
    later.send(wireBytes("02 10 30 32 41 31 31 32 33 34 35 36 37 38 39 30 36 33"));
    // The reply goes to the first connection from that address, with the reporter's ID.
    QCOMPARE(QByteArray::fromStdString(receive(earlier, 8)), wire("02 06 30 32 46 32 37 30"));
    QCOMPARE(console.field("Edit2")->text(), QStringLiteral("0"));
    QCOMPARE(later.takeAvailable(), std::string());
}

void TestCardReports::queuedReportsAnsweredInsideThePause()
{
    ConsoleFixture console;
    console.setField("Edit5", "1234567890");
    const int port = console.listen();
    DeviceLink a = console.device(port, "127.0.0.2");
    DeviceLink b = console.device(port, "127.0.0.3");
    const QByteArray reportB = wire("02 10 30 32 41 31 31 32 33 34 35 36 37 38 39 30 36 33");

    QElapsedTimer clock;
    clock.start();
    QList<qint64> lineTimes;
    QObject::connect(&console.form.protocolView(), &ConsoleLog::lineAppended, [&] { lineTimes << clock.elapsed(); });

    // Both reports wait before the console turns its loop again.
    a.send(wireBytes(cardReport01));
    b.send(reportB.toStdString());
    QCOMPARE(QByteArray::fromStdString(receive(a, 8)), wire("02 06 30 31 46 31 37 30"));
    QCOMPARE(QByteArray::fromStdString(receive(b, 8)), wire("02 06 30 32 46 31 37 33"));
    // B was read right after A's reply went out, not after A's 200 ms pause.
    QCOMPARE(lineTimes.size(), 4);  // Re A, Send A, Re B, Send B
    QVERIFY2(lineTimes[2] - lineTimes[1] < 150, qPrintable(QStringLiteral("%1 ms").arg(lineTimes[2] - lineTimes[1])));
    QCOMPARE(console.cardLines,
             QStringList({"001번(127.0.0.2) 카드번호:1234567890", "002번(127.0.0.3) 카드번호:1234567890"}));
    const QStringList order = console.protocolLines.mid(3);
    QCOMPARE(order.size(), 4);
    QVERIFY(order[0].startsWith("     Re: 02 10 30 31") && order[1].startsWith("Send-->: 02 06 30 31"));
    QVERIFY(order[2].startsWith("     Re: 02 10 30 32") && order[3].startsWith("Send-->: 02 06 30 32"));
}

void TestCardReports::floodOfReportsStaysWithinStack()
{
    // Many devices reporting at once nest one handler inside another's pause;
    // the nesting is capped, and every report is still answered.
    ConsoleFixture console;
    console.setField("Edit5", "1234567890");
    const int port = console.listen();
    std::vector<DeviceLink> devices;
    const int deviceCount = pendingEventsNestingLimit() + 2;
    for (int i = 0; i < deviceCount; ++i)
        devices.push_back(console.device(port, "127.0.1." + std::to_string(i + 1)));
    for (DeviceLink &device : devices)
        device.send(wireBytes(cardReport01));
    // One limit for all the answers: they come about a pause (200 ms) apart.
    const QDeadlineTimer allAnswered(60s);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const QByteArray answer = QByteArray::fromStdString(receive(devices[i], 8, leftOf(allAnswered)));
        QVERIFY2(
            !answer.isEmpty(),
            qPrintable(QStringLiteral("device %1 of %2 had no answer within 60 s").arg(i + 1).arg(devices.size())));
        QCOMPARE(answer, wire("02 06 30 31 46 31 37 30"));
    }
    QCOMPARE(console.cardLines.size(), qsizetype(deviceCount));
    QVERIFY(console.failures.isEmpty());
}

void TestCardReports::disconDuringReplyPause()
{
    // While the reply's pause lets events run, the operator presses DISCON
    // and the device goes away: the read handler further up the stack still
    // holds that connection and must finish safely.
    ConsoleFixture console;
    console.setField("Edit5", "1234567890");
    const int port = console.listen();
    std::optional<DeviceLink> device = console.device(port, "127.0.0.2");
    bool pressed = false;
    QObject::connect(&console.form.protocolView(), &ConsoleLog::lineAppended, [&](const QString &line) {
        if (!line.startsWith("Send-->") || pressed)
            return;
        pressed = true;
        QMetaObject::invokeMethod(
            &console.form,
            [&] {
                device.reset();
                console.press("Button4");
            },
            Qt::QueuedConnection);
    });
    device->send(wireBytes(cardReport01));
    QTRY_VERIFY(pressed);
    QTRY_VERIFY(!device);
    QTest::qWait(50);
    QCOMPARE(console.form.ServerSocket1->count(), 0);
    QVERIFY(!console.form.ServerSocket1->isActive());
    QVERIFY(console.failures.isEmpty());

    console.listen();  // and the console carries on
    QCOMPARE(console.protocolLines.count("Listen start"), 2);
}

void TestCardReports::streamingDeviceDoesNotStarveAReport()
{
    // One device sends without pause; another device's card report is still
    // answered at once, and the stream goes on being read after it.
    ConsoleFixture console;
    console.setField("Edit5", "1234567890");
    const int port = console.listen();
    // The stream's lines are counted, not kept: they come by the thousand.
    qint64 streamLines = 0;
    QObject::connect(&console.form.protocolView(), &ConsoleLog::lineAppended, [&](const QString &line) {
        if (line.startsWith("     Re: 58")) {
            ++streamLines;
            console.protocolLines.removeLast();
        }
    });
    // Far more than is read while the report waits, so a console that kept
    // to the stream until it ended would leave nothing of it after the reply.
    StreamingDevice stream(port, "127.0.0.3", qint64(32) << 20);
    QTRY_VERIFY(streamLines >= 100);  // the console is busy with the stream

    DeviceLink reporter = console.device(port, "127.0.0.2");
    reporter.send(wireBytes(cardReport01));
    QElapsedTimer sinceReport;
    sinceReport.start();
    const QByteArray reply = QByteArray::fromStdString(receive(reporter, 8, 10s));
    const qint64 tookMs = sinceReport.elapsed();
    const qint64 linesAtReply = streamLines;
    QCOMPARE(reply, wire("02 06 30 31 46 31 37 30"));
    QVERIFY2(tookMs < 2000, qPrintable(QStringLiteral("answered %1 ms after the report").arg(tookMs)));
    QTRY_VERIFY2(streamLines >= linesAtReply + 100,
                 qPrintable(QStringLiteral("%1 stream lines at the reply, %2 now").arg(linesAtReply).arg(streamLines)));
    QCOMPARE(console.cardLines, QStringList({"001번(127.0.0.2) 카드번호:1234567890"}));
    QVERIFY(console.failures.isEmpty());
}

QTEST_MAIN(TestCardReports)
#include "test_card_reports.moc"
