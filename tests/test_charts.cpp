// SPDX-License-Identifier: GPL-3.0-or-later
// The devices view's drawn charts: their scales against values worked out
// by hand, and the latency histogram as painted, read back from its
// pixels: bars where a logarithmic axis puts them, the empty range between
// them left empty.
#include <QtTest>

#include "activity_chart.h"
#include "chart_scale.h"
#include "latency_chart.h"

#include <cmath>

namespace {

// The x of each run of bar-coloured pixels along a row of the image: its
// middle.
std::vector<double> runsOfColour(const QImage &image, int y, QRgb colour)
{
    // Walks the row once with start as the only state: -1 outside a run, otherwise the run's first
    // column. A row without the colour gives an empty list.
    std::vector<double> middles;
    int start = -1;
    // The loop goes one column past the image, where inside is false, so a run touching the right
    // edge is closed too. The width test stands first and keeps pixel() from being asked for that
    // column.
    for (int x = 0; x <= image.width(); ++x) {
        const bool inside = x < image.width() && image.pixel(x, y) == colour;
        if (inside && start < 0)
            start = x;
        if (!inside && start >= 0) {
            // Here x is the first column after the run: columns 4 to 7 end at x = 8 and give (4 +
            // 8 - 1) / 2.0 = 5.5.
            middles.push_back((start + x - 1) / 2.0);
            start = -1;
        }
    }
    return middles;
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once for each row, with QFETCH reading that row's columns.
class TestCharts : public QObject {
    Q_OBJECT
private slots:
    void countScale_data();
    void countScale();
    void latencyScaleInWholeDecades_data();
    void latencyScaleInWholeDecades();
    void latencyLabels_data();
    void latencyLabels();
    void barsOfEqualWidthWithTheEmptyOnesKept();
    void histogramPaintedOnALogarithmicAxis();
    void activityChartKeepsBothSeries();
};

void TestCharts::countScale_data()
{
    QTest::addColumn<double>("most");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("step");
    // Nothing counted must still give an axis with some height, not one from 0 to 0.
    QTest::newRow("nothing yet: 0 to 4") << 0.0 << 4.0 << 1.0;
    QTest::newRow("3: 0 to 4") << 3.0 << 4.0 << 1.0;
    QTest::newRow("7: by twos to 8") << 7.0 << 8.0 << 2.0;
    QTest::newRow("100: by twenties") << 100.0 << 100.0 << 20.0;
    // Just past a round number the step has to change: by twenties, 101 would need six steps to
    // 120, by fifties it takes three to 150.
    QTest::newRow("101: by fifties to 150") << 101.0 << 150.0 << 50.0;
    QTest::newRow("9,999: by 2,000s to 10,000") << 9999.0 << 10000.0 << 2000.0;
}

void TestCharts::countScale()
{
    QFETCH(double, most);
    QFETCH(double, top);
    QFETCH(double, step);
    const CountScale scale = CountScale::fitting(most);
    QCOMPARE(scale.top, top);
    QCOMPARE(scale.step, step);
    QCOMPARE(scale.ticks().front().label, QStringLiteral("0"));
    // The last tick has to fall on the top itself, so the top must be a whole number of steps:
    // 10,000 is five of 2,000.
    QCOMPARE(scale.ticks().back().value, top);
}

void TestCharts::latencyScaleInWholeDecades_data()
{
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("decades");
    // The lower end goes down to a power of ten and the upper end up to one: 1.4 to 1, 1631 to
    // 10000, which is log10(10000 / 1) = 4 decades.
    QTest::newRow("1.4 to 1631 ms: 1 ms to 10 s") << 1.4 << 1631.0 << 1.0 << 10000.0 << 4;
    QTest::newRow("within one decade") << 2.0 << 3.0 << 1.0 << 10.0 << 1;
    // Ends that are powers of ten already must stay put; a rounding slip in the logarithm would
    // add a decade here.
    QTest::newRow("edges on powers of ten") << 0.1 << 100.0 << 0.1 << 100.0 << 3;
    // Zero has no logarithm, so an empty histogram gets a fixed range.
    QTest::newRow("nothing: 0.1 ms to 1 s") << 0.0 << 0.0 << 0.1 << 1000.0 << 4;
}

void TestCharts::latencyScaleInWholeDecades()
{
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, decades);
    const LatencyScale scale = LatencyScale::fitting(lowest, highest);
    QCOMPARE(scale.fromMs, from);
    QCOMPARE(scale.toMs, to);
    QCOMPARE(scale.decades(), decades);
    // QCOMPARE's tolerance for doubles is relative, so against 0.0 it accepts zero alone. The far
    // end, a quotient of logarithms, is given a small margin instead.
    QCOMPARE(scale.position(from), 0.0);
    QVERIFY(std::abs(scale.position(to) - 1.0) < 1e-12);
}

void TestCharts::latencyLabels_data()
{
    QTest::addColumn<double>("ms");
    QTest::addColumn<QString>("label");
    QTest::newRow("10 µs") << 0.01 << QStringLiteral("10 µs");
    QTest::newRow("0.5 ms") << 0.5 << QStringLiteral("0.5 ms");
    QTest::newRow("1 ms") << 1.0 << QStringLiteral("1 ms");
    QTest::newRow("250 ms") << 250.0 << QStringLiteral("250 ms");
    QTest::newRow("1 s") << 1000.0 << QStringLiteral("1 s");
    QTest::newRow("20 s") << 20000.0 << QStringLiteral("20 s");
}

void TestCharts::latencyLabels()
{
    QFETCH(double, ms);
    QFETCH(QString, label);
    QCOMPARE(latencyLabel(ms), label);
}

// 1.4, 2.7 and 1631 ms: a scale of four decades, each bar the same ratio
// wide, every bar between them there and empty.
void TestCharts::barsOfEqualWidthWithTheEmptyOnesKept()
{
    LatencyHistogram histogram;
    for (const double ms : {1.4, 2.7, 1631.0})
        histogram.add(ms);
    const LatencyScale scale = LatencyScale::fitting(1.4, 1631);
    // 60 is the most bars wanted, not the exact number; the checks below accept 40 to 60.
    const std::vector<LatencyBar> bars = latencyBars(histogram, scale, 60);
    QVERIFY(bars.size() <= 60);
    QVERIFY(bars.size() >= 40);
    QCOMPARE(bars.front().fromMs, 1.0);
    QCOMPARE(bars.back().toMs, 10000.0);
    std::int64_t total = 0;
    int filled = 0;
    // Measured on the second bar, and the loop leaves out the first and last, whose widths are not
    // held to this ratio.
    const double ratio = bars[1].toMs / bars[1].fromMs;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        total += bars[i].count;
        filled += bars[i].count > 0 ? 1 : 0;
        // A bar starts where the one before it ended, so the empty stretch from 2.7 to 1631 ms
        // cannot be skipped over.
        if (i > 0)
            QCOMPARE(bars[i].fromMs, bars[i - 1].toMs);
        if (i > 0 && i + 1 < bars.size())
            QVERIFY(std::abs(bars[i].toMs / bars[i].fromMs - ratio) < 1e-9);
    }
    QCOMPARE(total, std::int64_t(3));
    QCOMPARE(filled, 3);
    for (const double ms : {1.4, 2.7, 1631.0}) {
        // A bar holds its lower edge but not its upper one, so a value on a shared edge belongs to
        // one bar only.
        const auto bar = std::ranges::find_if(bars,
                                              [ms](const LatencyBar &b) { return ms >= b.fromMs && ms < b.toMs; });
        QVERIFY(bar != bars.end());
        QCOMPARE(bar->count, std::int64_t(1));
    }
}

// On a logarithmic axis, 2.7 to 1631 ms is log(1631/2.7) / log(2.7/1.4),
// about 9.7 times as far as 1.4 to 2.7 ms.
void TestCharts::histogramPaintedOnALogarithmicAxis()
{
    LatencyChart chart;
    chart.resize(800, 300);
    LatencyHistogram histogram;
    for (const double ms : {1.4, 2.7, 1631.0})
        histogram.add(ms);
    chart.setHistogram(histogram);
    // In RGB32 a pixel reads back fully opaque, as qRgb() makes its colours, so the two can be
    // compared for equality.
    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A row just above the axis, where every bar is; the bars' fill colour.
    int axisRow = image.height() - 1;
    const QRgb fill = qRgb(0x1f, 0x77, 0xb4);
    std::vector<double> runs;
    // Climbs from the bottom row until a row holds exactly three runs of the fill colour. If none
    // does, the size check below fails before runs is indexed.
    for (; axisRow > 0 && runs.size() != 3; --axisRow)
        runs = runsOfColour(image, axisRow, fill);
    QCOMPARE(runs.size(), std::size_t(3));
    const double nearStep = runs[1] - runs[0];
    const double farStep = runs[2] - runs[1];
    const double expected = std::log(1631 / 2.7) / std::log(2.7 / 1.4);
    // The margin is wide because a bar's middle can lie off its value by up to half a bar. It
    // still tells the axes apart: a linear one would give (1631 - 2.7) / (2.7 - 1.4), about 1250.
    QVERIFY2(std::abs(farStep / nearStep - expected) < expected * 0.3,
             qPrintable(QStringLiteral("bars at %1, %2, %3").arg(runs[0]).arg(runs[1]).arg(runs[2])));
}

void TestCharts::activityChartKeepsBothSeries()
{
    ActivityChart chart;
    std::vector<double> reports(300, 0.0);
    std::vector<double> answers(300, 0.0);
    // The newest values differ between the two series, so a swap of reports and answers would
    // show.
    reports.back() = 12;
    answers.back() = 11;
    chart.setSeries(reports, answers);
    QCOMPARE(chart.reports().back(), 12.0);
    QCOMPARE(chart.answers().back(), 11.0);
    chart.resize(600, 300);
    // grab() renders the widget without showing it, so this runs the painting with a series that
    // is zero but for its last value.
    QVERIFY(!chart.grab().isNull());
}

QTEST_MAIN(TestCharts)
#include "test_charts.moc"
