// SPDX-License-Identifier: GPL-3.0-or-later
// Device statistics without a window: the latency histogram against exact
// percentiles of the same samples, the per-second history, and the counts
// of scripted devices on loopback whose behaviour (reports, bad frames, a
// delay fault, a reconnection) is known in advance.
#include <QtTest>

#include "support/heap_usage.h"
#include "support/listening_session.h"

#include "device_statistics.h"
#include "device_table_model.h"
#include "support/reply_faults.h"

#include <QDateTime>

#include <QRegularExpression>
#include <QTimer>

#include "card_report.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <optional>
#include <thread>

using namespace loopback;

namespace {

// Worked out by hand: card reports from device 01, their check value over
// every byte from the length through the card number.
const char *const report01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
// The digits 1 to 9 XOR to 1, so card 1000000000 has the same check value, 60, as 1234567890 and
// the two reports differ in the card alone.
const char *const otherCard01 = "02 10 30 31 41 31 31 30 30 30 30 30 30 30 30 30 36 30";
// 58 58 is the text XX, which is no hexadecimal number, so no computed check value can match it.
// The bytes from 10 through the card XOR to 66.
const char *const wrongCheck07 = "02 10 30 37 41 31 31 32 33 34 35 36 37 38 39 30 58 58";

// The nearest-rank percentile of the samples, worked out the plain way.
double exactPercentile(std::vector<double> samples, double q)
{
    // The samples arrive by value, so sorting leaves the caller's order alone.
    std::ranges::sort(samples);
    // Five samples at 0.5 give 2.5, rounded up to rank 3, the third smallest; at 0.99 they give
    // rank 5, the largest. The lower bound of 1 keeps rank - 1 from wrapping round at q = 0. The
    // samples must not be empty.
    const auto rank = std::size_t(std::max(1.0, std::ceil(q * double(samples.size()))));
    return samples[rank - 1];
}

}  // namespace

class TestDeviceStatistics : public QObject {
    Q_OBJECT
private slots:
    void percentilesWithinABucket_data();
    void percentilesWithinABucket();
    void historyCountsBySecond();
    void scriptedDevices();
    void tableAndCsv();
    void latencyRunsFromArrival();
    void answersCountWhereTheyWent_data();
    void answersCountWhereTheyWent();
    void reconnectAfterResetIsAnsweredOnTheNewConnection_data();
    void reconnectAfterResetIsAnsweredOnTheNewConnection();
    void rowsAreBoundedAndGoneRowsSmall();
    void deviceIdsInOrderFirstSeen_data();
    void deviceIdsInOrderFirstSeen();
};

void TestDeviceStatistics::percentilesWithinABucket_data()
{
    QTest::addColumn<std::vector<double>>("samples");
    std::vector<double> oneToHundred;
    for (int ms = 1; ms <= 100; ++ms)
        oneToHundred.push_back(ms);
    QTest::newRow("1 to 100 ms") << oneToHundred;
    // With one sample both percentiles must be exactly 0.25, since the test allows nothing below
    // the true value or above the maximum.
    QTest::newRow("one sample") << std::vector<double>{0.25};
    // Five percent of 0.002 is far finer than these samples need, which is why the upper bound in
    // the test never drops below 0.01.
    QTest::newRow("below the first edge") << std::vector<double>{0.001, 0.002, 0.003};
    QTest::newRow("300 ms delays") << std::vector<double>{300.2, 301.0, 300.7, 302.5, 300.1};
    std::vector<double> spread;
    for (int i = 0; i < 1000; ++i)
        spread.push_back(0.05 * std::pow(1.013, i));
    // Steps of 1.3 % put three or four samples within each 5 % span, and the last, 0.05 times
    // 1.013 to the power 999, is about 20000 ms.
    QTest::newRow("0.05 ms to 20 s") << spread;
}

// Never below the true percentile, never above the largest latency, and
// at most one bucket (5 %) above the true one.
void TestDeviceStatistics::percentilesWithinABucket()
{
    QFETCH(std::vector<double>, samples);
    LatencyHistogram histogram;
    for (const double ms : samples)
        histogram.add(ms);
    QCOMPARE(histogram.count(), qint64(samples.size()));
    // The extremes must be the samples themselves, not the edges of the buckets they fell in.
    QCOMPARE(*histogram.minMs(), *std::ranges::min_element(samples));
    QCOMPARE(*histogram.maxMs(), *std::ranges::max_element(samples));
    for (const double q : {0.5, 0.99}) {
        const double exact = exactPercentile(samples, q);
        const double given = *histogram.percentileMs(q);
        QVERIFY2(given >= exact && given <= *histogram.maxMs() && given <= std::max(exact * 1.05, 0.01),
                 qPrintable(QStringLiteral("q %1: %2 for %3").arg(q).arg(given).arg(exact)));
    }
    // Without samples there is no percentile to give, and the result tests as false instead of
    // being 0.
    QVERIFY(!LatencyHistogram().percentileMs(0.5));
}

void TestDeviceStatistics::historyCountsBySecond()
{
    ActivityHistory history;
    history.count(ActivityHistory::Kind::Reports, 1000);
    history.count(ActivityHistory::Kind::Reports, 1000);
    history.count(ActivityHistory::Kind::Reports, 1002);
    history.count(ActivityHistory::Kind::Answers, 1002);
    std::vector<double> series(ActivityHistory::seconds, 0.0);
    // The last element stands for the second passed here. The answer counted in 1002 must stay out
    // of this series, or its last element would be 2.
    history.addTo(series, ActivityHistory::Kind::Reports, 1002);
    QCOMPARE(series.back(), 1.0);              // 1002
    QCOMPARE(series[series.size() - 2], 0.0);  // 1001
    QCOMPARE(series[series.size() - 3], 2.0);  // 1000
    std::vector<double> later(ActivityHistory::seconds, 0.0);
    // Five minutes on, the seconds counted have left the history.
    history.count(ActivityHistory::Kind::Reports, 1002 + ActivityHistory::seconds);
    // Second 1002 is now exactly one history length old, the most recent one that must be gone. A
    // sum of 2 would mean its count was still included.
    history.addTo(later, ActivityHistory::Kind::Reports, 1002 + ActivityHistory::seconds);
    QCOMPARE(std::accumulate(later.begin(), later.end(), 0.0), 1.0);
}

// Two devices whose every step is known: what they sent, what the console
// answered, how long a delay fault held the answers, and a reconnection.
void TestDeviceStatistics::scriptedDevices()
{
    ListeningSession console;
    DeviceStatistics statistics(console.session.events());
    console.session.setField(OperatorField::ApprovedCard, QStringLiteral("1234567890"));
    console.session.addReplyFault(replyFault(QStringLiteral("delay 300 for 127.0.0.2")));
    const qint64 startedMs = QDateTime::currentMSecsSinceEpoch();
    {
        DeviceLink reporter = console.device("127.0.0.2");
        for (const char *report : {report01, report01, otherCard01}) {
            reporter.send(wireBytes(report));
            QCOMPARE(receive(reporter, 8, std::chrono::seconds(5)).size(), std::size_t(8));
        }
        DeviceLink faulty = console.device("127.0.0.3");
        for (const char *bytes : {wrongCheck07, "48 45 4C 4C 4F", "02 05 30"}) {
            const qsizetype before = console.lines.size();
            faulty.send(wireBytes(bytes));
            QVERIFY(console.awaitLines(before + 1));
        }
        faulty.close();
        QVERIFY(QTest::qWaitFor([&] { return !statistics.device(statistics.rowOf("127.0.0.3")).connected(); }, 5000));
        DeviceLink back = console.device("127.0.0.3");
        QCOMPARE(statistics.count(), 2);

        const DeviceStatistics::Device &first = statistics.device(statistics.rowOf("127.0.0.2"));
        QCOMPARE(first.reports, 3);
        QCOMPARE(first.approved, 2);
        QCOMPARE(first.rejected, 1);
        QCOMPARE(first.deviceIds(), QStringList{"01"});
        QCOMPARE(first.bytesIn, 3 * 18);
        QCOMPARE(first.bytesOut, 3 * 8);
        QCOMPARE(first.faults, 3);
        QCOMPARE(first.badFrames(), 0);
        QVERIFY2(*first.latency.minMs() >= 300.0, qPrintable(QString::number(*first.latency.minMs())));
        QVERIFY(*first.latency.percentileMs(0.5) >= 300.0);
        QCOMPARE(statistics.position(statistics.rowOf("127.0.0.2")), 0);
        QVERIFY(first.lastSeenMs >= startedMs);

        const int faultyRow = statistics.rowOf("127.0.0.3");
        const DeviceStatistics::Device &second = statistics.device(faultyRow);
        QCOMPARE(second.connections, 2);
        QVERIFY(second.connected());
        QCOMPARE(second.reports, 1);  // the length is a report's, whatever its check value
        QCOMPARE(second.deviceIds(), QStringList{"07"});
        QCOMPARE(second.wrongCheck, 1);
        QCOMPARE(second.wrongStart, 1);
        QCOMPARE(second.wrongLength, 1);
        QCOMPARE(second.bytesOutsideFrames, 5);
        QCOMPARE(second.bytesIn, 18 + 5 + 3);
        QCOMPARE(second.approved, 1);  // its card is the approved one; the console never checks a report
        QCOMPARE(second.bytesOut, 8);
        QCOMPARE(second.latency.count(), 1);
        QCOMPARE(second.faults, 0);
        Q_UNUSED(back);
    }
    console.refresh();
    QVERIFY(QTest::qWaitFor([&] { return statistics.position(statistics.rowOf("127.0.0.2")) < 0; }, 5000));
    const std::vector<double> reports = statistics.perSecond(ActivityHistory::Kind::Reports);
    QCOMPARE(std::accumulate(reports.begin(), reports.end(), 0.0), 4.0);
}

void TestDeviceStatistics::tableAndCsv()
{
    ListeningSession console;
    DeviceStatistics statistics(console.session.events());
    DeviceTableModel table(statistics);
    QCOMPARE(table.rowCount(), 0);
    QCOMPARE(table.columnCount(), int(DeviceTableModel::ColumnCount));
    DeviceLink device = console.device("127.0.0.5");
    const qsizetype before = console.lines.size();
    device.send(wireBytes("48 45 4C 4C 4F"));
    QVERIFY(console.awaitLines(before + 1));
    table.refresh();
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.data(table.index(0, DeviceTableModel::Address)).toString(), QStringLiteral("127.0.0.5"));
    QCOMPARE(table.data(table.index(0, DeviceTableModel::Position)).toString(), QStringLiteral("0"));
    QCOMPARE(table.data(table.index(0, DeviceTableModel::BytesOutsideFrames), DeviceTableModel::SortRole).toLongLong(),
             5);
    const QStringList csv = table.toCsv().split(u'\n');
    QCOMPARE(
        csv.value(0),
        QStringLiteral("Position,Address,Device IDs,Connected,Connections,Reports,Approved,Rejected,"
                       "Answered Elsewhere,Lost,Bad Frames,Wrong Check,Wrong Length,Wrong Start,Bytes In,"
                       "Bytes Out,Outside Frames,Last Seen,Answer Min ms,Answer Median ms,Answer p99 ms,Answer Max ms,"
                       "Waited Min ms,Waited Median ms,Waited p99 ms,Waited Max ms,Faults"));
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^0,127\\.0\\.0\\.5,,since [-0-9T:.]+,1,0,0,0,0,0,1,0,0,1,5,0,5,[-0-9T:.]+,,,,,,,,,0$"))
                 .match(csv.value(1))
                 .hasMatch(),
             qPrintable(csv.value(1)));

    // Device ID 0D 31: a carriage return, which a spreadsheet reads as the
    // end of the row unless the field is quoted.
    DeviceLink carriageReturn = console.device("127.0.0.6");
    const qsizetype beforeReport = console.lines.size();
    carriageReturn.send(wireBytes("02 10 0D 31 41 31 31 32 33 34 35 36 37 38 39 30 35 44"));
    QVERIFY(console.awaitLines(beforeReport + 2));  // the report and its answer
    table.refresh();
    QVERIFY2(table.toCsv().contains(QStringLiteral(",127.0.0.6,\"\r1\",")), qPrintable(table.toCsv()));
}

namespace {
double msBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A device on a thread of its own, so that it can send while the console's
// thread blocks in a pause, timing its answers as a device would.
struct TimedDevice {
    std::string source;
    std::optional<DeviceLink> link;
    std::vector<double> waitsMs;  // from each report sent to its answer received

    void report(int port)
    {
        if (!link)
            link = DeviceLink::connectTo("127.0.0.1", port, source, std::chrono::seconds(5));
        const auto sent = std::chrono::steady_clock::now();
        link->send(wireBytes(report01));
        if (link->receive(8, std::chrono::seconds(5)).size() == 8)
            waitsMs.push_back(msBetween(sent, std::chrono::steady_clock::now()));
    }
};
}  // namespace

// Under the designed pause, a report that comes while the console pauses
// for another device's answer waits in the system until the pause ends.
// Where the system stamps received bytes (Linux), its answer's latency
// counts that wait, as the device lived it, and "waited" shows the part
// before the console read it.
void TestDeviceStatistics::latencyRunsFromArrival()
{
    ListeningSession console;
    DeviceStatistics statistics(console.session.events());
    console.session.setField(OperatorField::ApprovedCard, QStringLiteral("1234567890"));
    TimedDevice first{"127.0.0.2", {}, {}}, second{"127.0.0.3", {}, {}};
    std::atomic<bool> done = false;
    std::thread devices([&] {
        first.report(console.port);   // answered at once, then the console pauses 200 ms
        second.report(console.port);  // sent during the pause
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 10000);
    devices.join();
    QVERIFY(finished);
    QCOMPARE(first.waitsMs.size(), std::size_t(1));
    QCOMPARE(second.waitsMs.size(), std::size_t(1));
    const DeviceStatistics::Device &waiting = statistics.device(statistics.rowOf("127.0.0.3"));
    const double measured = second.waitsMs[0];
    const double answerMs = *waiting.latency.maxMs();
    qInfo("the device measured %.1f ms; answer_ms %.1f, waited_ms %.1f", measured, answerMs, *waiting.waited.maxMs());
    QVERIFY2(measured >= 100, qPrintable(QString::number(measured)));
#ifdef _WIN32
    // Winsock stamps no received bytes: the report counts from when the
    // console heard of it, after the pause, and nothing shows as waited.
    QVERIFY2(answerMs < 50, qPrintable(QString::number(answerMs)));
    QVERIFY2(*waiting.waited.maxMs() <= answerMs, qPrintable(QString::number(*waiting.waited.maxMs())));
#else
    QVERIFY2(std::abs(answerMs - measured) <= std::max(10.0, measured * 0.1),
             qPrintable(QStringLiteral("%1 against %2").arg(answerMs).arg(measured)));
    QVERIFY2(*waiting.waited.maxMs() >= measured - 20 && *waiting.waited.maxMs() <= answerMs,
             qPrintable(QString::number(*waiting.waited.maxMs())));
#endif
    QVERIFY(*statistics.device(statistics.rowOf("127.0.0.2")).latency.maxMs() < 50);
    QCOMPARE(waiting.approved, 1);
    QVERIFY(console.failures.isEmpty());
}

// Approved only when the bytes reached the connection that carried the
// report: another connection of the same address got them (as designed,
// the first listed one), or they went nowhere.
void TestDeviceStatistics::answersCountWhereTheyWent_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("pacedPerDevice");
    QTest::addColumn<int>("loss");
    using SessionEvent::Loss;
    for (const bool paced : {false, true}) {
        const char *pacing = paced ? "pacing device" : "pacing global";
        QTest::addRow("to another connection of the address, %s", pacing) << "elsewhere" << paced << int(Loss::None);
        QTest::addRow("the device resets after its report, %s", pacing) << "reset" << paced << int(Loss::NotSent);
        QTest::addRow("the same before any refresh, %s", pacing)
            << "reset unlisted" << paced << int(Loss::CommandFailed);
        QTest::addRow("a drop fault, %s", pacing) << "drop" << paced << int(Loss::Withheld);
    }
}

void TestDeviceStatistics::answersCountWhereTheyWent()
{
    QFETCH(QString, how);
    QFETCH(bool, pacedPerDevice);
    QFETCH(int, loss);
    ListeningSession console(pacedPerDevice ? SendPacing::Device : SendPacing::Global);
    DeviceStatistics statistics(console.session.events());
    QList<SessionEvent::Loss> losses;
    QObject::connect(&console.session.events(), &SessionEvents::cardAnswered,
                     [&](const SessionEvent::CardAnswered &answered) { losses << answered.loss; });
    if (how == u"drop")
        console.session.addReplyFault(replyFault(QStringLiteral("drop")));
    // For the first row, a device listed before the reporter from its address.
    std::optional<DeviceLink> earlier;
    if (how == u"elsewhere")
        earlier = console.device("127.0.0.5");
    if (how == u"reset unlisted")
        console.session.Timer1->stop();  // no refresh shows the device, however slow the machine
    DeviceLink reporter = console.device("127.0.0.5");
    if (how != u"reset unlisted")
        console.refresh();  // the error path names an entry, and completes
    const qsizetype before = console.lines.size();
    reporter.send(wireBytes(report01));
    if (how.startsWith(u"reset"))
        reporter.reset();
    const DeviceStatistics::Device &device = statistics.device(statistics.rowOf("127.0.0.5"));
    QVERIFY(QTest::qWaitFor([&] { return device.answeredElsewhere + device.lost + device.rejected > 0; }, 5000));
    if (how == u"elsewhere") {
        QCOMPARE(QByteArray::fromStdString(receive(*earlier, 8)), wire("02 06 30 31 46 32 37 33"));
        QCOMPARE(device.answeredElsewhere, 1);
        QCOMPARE(device.lost, 0);
    } else {
        QCOMPARE(device.answeredElsewhere, 0);
        QCOMPARE(device.lost, 1);
    }
    QCOMPARE(device.rejected, 0);
    QCOMPARE(device.latency.count(), 0);
    QCOMPARE(device.reports, 1);
    QCOMPARE(losses, QList<SessionEvent::Loss>{SessionEvent::Loss(loss)});
    const QStringList told = console.lines.mid(before);
    if (how == u"reset unlisted") {
        // The designed error path finds no entry before the first refresh:
        // it fails, and the answer's command ends before its line.
        QCOMPARE(console.failures, QStringList{QStringLiteral("List index out of bounds (0)")});
        QVERIFY2(told.filter("Send-->: ").isEmpty(), qPrintable(told.join(u'\n')));
        return;
    }
    // Told in the log otherwise: the frame as sent, or what the fault did.
    QVERIFY2(!told.filter(how == u"drop" ? "fault: " : "Send-->: ").isEmpty(), qPrintable(told.join(u'\n')));
    QVERIFY(console.failures.isEmpty());
}

// The device answered, resets, connects again from its address and
// reports at once: the answer goes to its new connection although the old
// one is still listed (its error handler pauses, under the designed
// pacing), and it counts as a rejection, not elsewhere.
void TestDeviceStatistics::reconnectAfterResetIsAnsweredOnTheNewConnection_data()
{
    QTest::addColumn<bool>("pacedPerDevice");
    QTest::newRow("pacing global") << false;
    QTest::newRow("pacing device") << true;
}

void TestDeviceStatistics::reconnectAfterResetIsAnsweredOnTheNewConnection()
{
    QFETCH(bool, pacedPerDevice);
    ListeningSession console(pacedPerDevice ? SendPacing::Device : SendPacing::Global);
    DeviceStatistics statistics(console.session.events());
    console.refresh();
    constexpr int cycles = 5;
    std::atomic<int> answered = 0;
    std::atomic<bool> done = false;
    std::thread device([&] {
        std::optional<DeviceLink> link;
        for (int i = 0; i < cycles; ++i) {
            DeviceLink next = DeviceLink::connectTo("127.0.0.6", console.port, "127.0.0.6", std::chrono::seconds(5));
            if (link)
                link->reset();
            next.send(wireBytes(report01));
            if (next.receive(8, std::chrono::seconds(3)) == wireBytes("02 06 30 31 46 32 37 33"))
                ++answered;
            link = std::move(next);
        }
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 30000);
    device.join();
    QVERIFY(finished);
    QCOMPARE(answered.load(), cycles);
    const DeviceStatistics::Device &counted = statistics.device(statistics.rowOf("127.0.0.6"));
    QCOMPARE(counted.rejected, cycles);
    QCOMPARE(counted.answeredElsewhere + counted.lost, 0);
}

// At the limit a new device takes the row of the one that left longest
// ago; devices still connected keep theirs. A row whose device has left
// holds its figures in well under a kilobyte: events fed as the session
// would send them, their cost read from the allocator.
void TestDeviceStatistics::rowsAreBoundedAndGoneRowsSmall()
{
    SessionEvents events;
    constexpr int limit = 2000;
    DeviceStatistics statistics(events, limit);
    SessionEvent::ConnectionId nextId = 1;
    const auto visit = [&](const QString &address, int reports, bool leave) {
        const SessionEvent::Connection connection{nextId++, address, 4000, 0, true};
        emit events.connectionAccepted({connection, std::nullopt});
        const auto now = std::chrono::steady_clock::now();
        for (int i = 0; i < reports; ++i) {
            CardReport report = *decodeCardReport(wireBytes(report01));
            report.deviceId = QStringLiteral("%1").arg(i % 20, 2, 10, QLatin1Char('0')).toStdString();
            emit events.cardReported({connection, report, 0, now - std::chrono::milliseconds(i), now});
            emit events.cardAnswered({connection.id, address, SessionEvent::Answer::Approve,
                                      SessionEvent::Delivery::ToReporter, SessionEvent::Loss::None, connection,
                                      std::chrono::microseconds(100 + 997 * i)});
        }
        if (leave) {
            emit events.connectionEnded({connection, SessionEvent::Ending::DeviceClosed});
            emit events.connectionUnlisted({connection.id, 0});
        }
    };
    visit(QStringLiteral("10.0.0.1"), 3, false);  // stays connected throughout
    const auto address = [](int i) { return QStringLiteral("10.1.%1.%2").arg(i / 200).arg(i % 200 + 1); };
    const std::size_t heldBefore = heapBytesInUse();
    for (int i = 0; i < limit - 1; ++i)
        visit(address(i), 60, true);
    const double perRow = double(heapBytesInUse() - heldBefore) / (limit - 1);
    qInfo("%.0f bytes a row of a device that left", perRow);
    QVERIFY2(perRow <= 1024, qPrintable(QString::number(perRow)));
    const DeviceStatistics::Device &gone = statistics.device(statistics.rowOf(address(0)));
    QCOMPARE(gone.latency.count(), 60);
    QVERIFY(gone.latency.isSummarised());
    QVERIFY(gone.moreDeviceIds);
    QCOMPARE(gone.deviceIds().size(), DeviceStatistics::deviceIdsKept);

    // Three more: the three that left first are forgotten, in that order.
    for (int i = limit - 1; i < limit + 2; ++i)
        visit(address(i), 1, true);
    QCOMPARE(statistics.count(), limit);
    QCOMPARE(statistics.forgotten(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(statistics.rowOf(address(i)), -1);
    QVERIFY(statistics.rowOf(address(3)) >= 0);
    QVERIFY(statistics.rowOf(address(limit + 1)) >= 0);
    QVERIFY(statistics.device(statistics.rowOf(QStringLiteral("10.0.0.1"))).connected());
}

// The IDs a device's reports carried, each once in the order first seen, the
// latest one apart; an empty ID is one too, even as the first.
void TestDeviceStatistics::deviceIdsInOrderFirstSeen_data()
{
    QTest::addColumn<QStringList>("carried");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("more");
    QTest::addColumn<QString>("latest");
    QTest::newRow("one, repeated") << QStringList{"01", "01", "01"} << QStringList{"01"} << false << "01";
    QTest::newRow("back and forth") << QStringList{"01", "02", "01", "02", "03"} << QStringList{"01", "02", "03"}
                                    << false << "03";
    QTest::newRow("an empty one first") << QStringList{"", "", "05", ""} << QStringList{"", "05"} << false << "";
    QTest::newRow("one character") << QStringList{"7", "7", "70"} << QStringList{"7", "70"} << false << "70";
    QTest::newRow("beyond the kept ones, then a kept one")
        << QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "09", "09", "01"}
        << QStringList{"01", "02", "03", "04", "05", "06", "07", "08"} << true << "01";
    QTest::newRow("beyond the kept ones, repeated")
        << QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "01", "01"}
        << QStringList{"01", "02", "03", "04", "05", "06", "07", "08"} << false << "01";
}

void TestDeviceStatistics::deviceIdsInOrderFirstSeen()
{
    QFETCH(QStringList, carried);
    QFETCH(QStringList, kept);
    QFETCH(bool, more);
    QFETCH(QString, latest);
    SessionEvents events;
    DeviceStatistics statistics(events);
    const SessionEvent::Connection connection{1, QStringLiteral("10.0.0.1"), 4000, 0, true};
    emit events.connectionAccepted({connection, std::nullopt});
    const auto now = std::chrono::steady_clock::now();
    for (const QString &id : carried) {
        CardReport report = *decodeCardReport(wireBytes(report01));
        report.deviceId = id.toStdString();
        emit events.cardReported({connection, report, 0, now, now});
    }
    const DeviceStatistics::Device &device = statistics.device(statistics.rowOf(connection.address));
    QCOMPARE(device.reports, carried.size());
    QCOMPARE(device.deviceIds(), kept);
    QCOMPARE(device.moreDeviceIds, more);
    QCOMPARE(device.latestDeviceId, latest);
}

// Runs on a QCoreApplication, which gives the sockets an event loop without needing a display.
QTEST_GUILESS_MAIN(TestDeviceStatistics)
#include "test_device_statistics.moc"
