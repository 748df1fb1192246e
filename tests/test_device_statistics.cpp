// SPDX-License-Identifier: GPL-3.0-or-later
// Device statistics without a window: the latency histogram against exact
// percentiles of the same samples, the per-second history, and the counts
// of scripted devices on loopback whose behaviour (reports, bad frames, a
// delay fault, a reconnection) is known in advance.
#include <QtTest>

#include "support/listening_session.h"

#include "device_statistics.h"
#include "device_table_model.h"
#include "support/reply_faults.h"

#include <QDateTime>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace loopback;

namespace {

// Worked out by hand: card reports from device 01, their check value over
// every byte from the length through the card number.
const char *const report01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
const char *const otherCard01 = "02 10 30 31 41 31 31 30 30 30 30 30 30 30 30 30 36 30";
const char *const wrongCheck07 = "02 10 30 37 41 31 31 32 33 34 35 36 37 38 39 30 58 58";

// The nearest-rank percentile of the samples, worked out the plain way.
double exactPercentile(std::vector<double> samples, double q)
{
    std::ranges::sort(samples);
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
};

void TestDeviceStatistics::percentilesWithinABucket_data()
{
    QTest::addColumn<std::vector<double>>("samples");
    std::vector<double> oneToHundred;
    for (int ms = 1; ms <= 100; ++ms)
        oneToHundred.push_back(ms);
    QTest::newRow("1 to 100 ms") << oneToHundred;
    QTest::newRow("one sample") << std::vector<double>{0.25};
    QTest::newRow("below the first edge") << std::vector<double>{0.001, 0.002, 0.003};
    QTest::newRow("300 ms delays") << std::vector<double>{300.2, 301.0, 300.7, 302.5, 300.1};
    std::vector<double> spread;
    for (int i = 0; i < 1000; ++i)
        spread.push_back(0.05 * std::pow(1.013, i));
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
    QCOMPARE(*histogram.minMs(), *std::ranges::min_element(samples));
    QCOMPARE(*histogram.maxMs(), *std::ranges::max_element(samples));
    for (const double q : {0.5, 0.99}) {
        const double exact = exactPercentile(samples, q);
        const double given = *histogram.percentileMs(q);
        QVERIFY2(given >= exact && given <= *histogram.maxMs() && given <= std::max(exact * 1.05, 0.01),
                 qPrintable(QStringLiteral("q %1: %2 for %3").arg(q).arg(given).arg(exact)));
    }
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
    history.addTo(series, ActivityHistory::Kind::Reports, 1002);
    QCOMPARE(series.back(), 1.0);              // 1002
    QCOMPARE(series[series.size() - 2], 0.0);  // 1001
    QCOMPARE(series[series.size() - 3], 2.0);  // 1000
    std::vector<double> later(ActivityHistory::seconds, 0.0);
    // Five minutes on, the seconds counted have left the history.
    history.count(ActivityHistory::Kind::Reports, 1002 + ActivityHistory::seconds);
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
        QCOMPARE(first.deviceIds, QStringList{"01"});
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
        QCOMPARE(second.deviceIds, QStringList{"07"});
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
    QCOMPARE(csv.value(0),
             QStringLiteral("Position,Address,Device IDs,Connected,Connections,Reports,Approved,Rejected,Bad Frames,"
                            "Wrong Check,Wrong Length,Wrong Start,Bytes In,Bytes Out,Outside Frames,Last Seen,"
                            "Answer Min ms,Answer Median ms,Answer p99 ms,Answer Max ms,Faults"));
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^0,127\\.0\\.0\\.5,,since [-0-9T:.]+,1,0,0,0,1,0,0,1,5,0,5,[-0-9T:.]+,,,,,0$"))
                 .match(csv.value(1))
                 .hasMatch(),
             qPrintable(csv.value(1)));
}

QTEST_GUILESS_MAIN(TestDeviceStatistics)
#include "test_device_statistics.moc"
