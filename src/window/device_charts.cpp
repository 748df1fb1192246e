// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_charts.h"

#include "device_statistics.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// More bars than this would be too thin to read: neighbouring buckets are
// added together.
constexpr int latencyBars = 24;

// The view takes the chart over, so deleting the view also deletes the chart with every series and
// axis added to it; the view itself belongs to `parent`.
QChartView *chartView(const QString &title, QWidget *parent)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(320, 220);
    return view;
}

// An axis of counts from 0, in whole numbers with at most five ticks:
// 0 to 4 at least, else the top rounded up to a multiple of 4.
void countAxis(QValueAxis *axis, double most)
{
    // Five ticks make four equal steps, so a top that is a multiple of 4 puts each tick on a whole
    // number. A highest value of 9 gives ceil(2.25) * 4 = 12 and ticks at 0, 3, 6, 9 and 12; a
    // highest value of 0 still gives 0 to 4, never an empty range.
    const double top = std::max(4.0, std::ceil(most / 4) * 4);
    axis->setRange(0, top);
    axis->setTickCount(5);
    axis->setLabelFormat(QStringLiteral("%.0f"));
}

// One decimal below 10 ms, whole milliseconds from there on: 2.5 gives "2.5", 12.7 gives "13".
QString milliseconds(double ms)
{
    return ms < 10 ? QString::number(ms, 'f', 1) : QString::number(std::lround(ms));
}

}  // namespace

// Keeps a reference to the statistics, which must outlive the widget. The build methods run once,
// here, because the draw methods use the series and axes they create without checking for null.
// The charts stay empty until the first refresh() or showDevices().
DeviceCharts::DeviceCharts(const DeviceStatistics &statistics, QWidget *parent)
    : QWidget(parent),
      m_statistics(statistics),
      m_activity(chartView(tr("Reports and answers per second"), this)),
      m_latency(chartView(tr("Answer latency"), this))
{
    m_activity->setObjectName(QStringLiteral("activityChart"));
    m_latency->setObjectName(QStringLiteral("latencyChart"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_activity, 1);
    layout->addWidget(m_latency, 1);
    buildActivity();
    buildLatency();
}

QChart *DeviceCharts::activityChart() const
{
    return m_activity->chart();
}

QChart *DeviceCharts::latencyChart() const
{
    return m_latency->chart();
}

// The rows are kept, so each later refresh() draws the same devices until another choice replaces
// them.
void DeviceCharts::showDevices(std::vector<int> rows)
{
    m_rows = std::move(rows);
    refresh();
}

void DeviceCharts::refresh()
{
    drawActivity();
    drawLatency();
}

void DeviceCharts::buildActivity()
{
    QChart *chart = m_activity->chart();
    m_reports = new QLineSeries;
    m_reports->setName(tr("reports"));
    m_answers = new QLineSeries;
    m_answers->setName(tr("answers"));
    chart->addSeries(m_reports);
    chart->addSeries(m_answers);
    auto *time = new QValueAxis;
    // The newest second stands at 0 and the oldest at the left edge: a history of 60 seconds would
    // run from -59 to 0, the same positions drawActivity() gives its points.
    time->setRange(-double(ActivityHistory::seconds) + 1, 0);
    time->setLabelFormat(QStringLiteral("%d"));
    time->setTitleText(tr("seconds ago"));
    m_rate = new QValueAxis;
    countAxis(m_rate, 0);
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(m_rate, Qt::AlignLeft);
    // A series can be attached to an axis only once both are in the chart, so this follows
    // addSeries() and addAxis(). Both lines share the two axes and can be compared directly.
    for (QLineSeries *series : {m_reports, m_answers}) {
        series->attachAxis(time);
        series->attachAxis(m_rate);
    }
}

void DeviceCharts::buildLatency()
{
    QChart *chart = m_latency->chart();
    m_latencyCounts = new QBarSet(tr("answers"));
    auto *series = new QBarSeries;
    series->append(m_latencyCounts);
    // A bar as wide as its category touches its neighbours, as the bars of a histogram do.
    series->setBarWidth(1.0);
    chart->addSeries(series);
    m_latencyEdges = new QBarCategoryAxis;
    m_latencyEdges->setTitleText(tr("ms, up to"));
    // Upright, smaller labels leave room for one under each of up to latencyBars bars.
    m_latencyEdges->setLabelsAngle(-90);
    QFont small = m_latencyEdges->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    m_latencyEdges->setLabelsFont(small);
    m_latencyAnswers = new QValueAxis;
    countAxis(m_latencyAnswers, 0);
    chart->addAxis(m_latencyEdges, Qt::AlignBottom);
    chart->addAxis(m_latencyAnswers, Qt::AlignLeft);
    series->attachAxis(m_latencyEdges);
    series->attachAxis(m_latencyAnswers);
    chart->legend()->hide();
}

void DeviceCharts::drawActivity()
{
    // Gathered over both series before the axis is set, since they share it: scaling to one alone
    // could cut off the other.
    double highest = 0;
    const auto plot = [this, &highest](QLineSeries *series, ActivityHistory::Kind kind) {
        const std::vector<double> perSecond = m_statistics.perSecond(kind, m_rows);
        const int seconds = int(perSecond.size());
        QList<QPointF> points;
        points.reserve(seconds);
        for (int i = 0; i < seconds; ++i) {
            // The values run from oldest to newest: of 60, index 0 lands at -59 and index 59 at 0.
            points.append(QPointF(i - seconds + 1, perSecond[std::size_t(i)]));
            highest = std::max(highest, perSecond[std::size_t(i)]);
        }
        // Replacing all points in one call makes the chart update once instead of once per point.
        series->replace(points);
    };
    plot(m_reports, ActivityHistory::Kind::Reports);
    plot(m_answers, ActivityHistory::Kind::Answers);
    countAxis(m_rate, highest);
}

// Neighbouring buckets share a bar when there are more than latencyBars;
// each bar is labelled with its last bucket's upper edge.
void DeviceCharts::drawLatency()
{
    const std::vector<LatencyHistogram::Bucket> buckets = m_statistics.latency(m_rows).buckets();
    QList<qreal> counts;
    QStringList labels;
    std::int64_t most = 0;
    if (!buckets.empty()) {
        // Rounded up, so that the bars never exceed latencyBars: 24 buckets give 1 per bar, 25
        // give 48 / 24 = 2 and so 13 bars.
        const std::size_t perBar = (buckets.size() + latencyBars - 1) / latencyBars;
        for (std::size_t first = 0; first < buckets.size(); first += perBar) {
            // The last bar may hold fewer buckets: with 25 buckets in twos it starts at 24, and
            // the limit keeps `last` at 24 too.
            const std::size_t last = std::min(buckets.size(), first + perBar) - 1;
            std::int64_t count = 0;
            for (std::size_t i = first; i <= last; ++i)
                count += buckets[i].count;
            counts.append(qreal(count));
            most = std::max(most, count);
            labels << milliseconds(buckets[last].toMs);
        }
    }
    // append() adds after the values already there, so the old bars have to go first. With no
    // buckets, this leaves the chart without bars and its axis at 0 to 4.
    m_latencyCounts->remove(0, m_latencyCounts->count());
    m_latencyCounts->append(counts);
    m_latencyEdges->setCategories(labels);
    countAxis(m_latencyAnswers, double(most));
}
