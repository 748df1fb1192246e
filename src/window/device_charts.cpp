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

void clear(QChart *chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

QString milliseconds(double ms)
{
    return ms < 10 ? QString::number(ms, 'f', 1) : QString::number(std::lround(ms));
}

}  // namespace

DeviceCharts::DeviceCharts(const DeviceStatistics &statistics, QWidget *parent)
    : QWidget(parent), m_statistics(statistics), m_activity(chartView(tr("Reports and answers per second"), this)),
      m_latency(chartView(tr("Answer latency"), this))
{
    m_activity->setObjectName(QStringLiteral("activityChart"));
    m_latency->setObjectName(QStringLiteral("latencyChart"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_activity, 1);
    layout->addWidget(m_latency, 1);
}

QChart *DeviceCharts::activityChart() const
{
    return m_activity->chart();
}

QChart *DeviceCharts::latencyChart() const
{
    return m_latency->chart();
}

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

void DeviceCharts::drawActivity()
{
    QChart *chart = m_activity->chart();
    clear(chart);
    const std::vector<double> reports = m_statistics.perSecond(ActivityHistory::Kind::Reports, m_rows);
    const std::vector<double> answers = m_statistics.perSecond(ActivityHistory::Kind::Answers, m_rows);
    auto *reportSeries = new QLineSeries;
    reportSeries->setName(tr("reports"));
    auto *answerSeries = new QLineSeries;
    answerSeries->setName(tr("answers"));
    double highest = 1;
    const auto plot = [&highest](QLineSeries *series, const std::vector<double> &perSecond) {
        const int seconds = int(perSecond.size());
        QList<QPointF> points;
        points.reserve(seconds);
        for (int i = 0; i < seconds; ++i) {
            points.append(QPointF(i - seconds + 1, perSecond[std::size_t(i)]));
            highest = std::max(highest, perSecond[std::size_t(i)]);
        }
        series->replace(points);
    };
    plot(reportSeries, reports);
    plot(answerSeries, answers);
    chart->addSeries(reportSeries);
    chart->addSeries(answerSeries);

    auto *time = new QValueAxis;
    time->setRange(-double(ActivityHistory::seconds) + 1, 0);
    time->setLabelFormat(QStringLiteral("%d"));
    time->setTitleText(tr("seconds ago"));
    auto *rate = new QValueAxis;
    rate->setRange(0, std::ceil(highest * 1.1));
    rate->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(rate, Qt::AlignLeft);
    for (QLineSeries *series : {reportSeries, answerSeries}) {
        series->attachAxis(time);
        series->attachAxis(rate);
    }
}

void DeviceCharts::drawLatency()
{
    QChart *chart = m_latency->chart();
    clear(chart);
    const std::vector<LatencyHistogram::Bucket> buckets = m_statistics.latency(m_rows).buckets();
    auto *counts = new QBarSet(tr("answers"));
    QStringList labels;
    std::int64_t most = 1;
    if (!buckets.empty()) {
        const std::size_t perBar = (buckets.size() + latencyBars - 1) / latencyBars;
        for (std::size_t first = 0; first < buckets.size(); first += perBar) {
            const std::size_t last = std::min(buckets.size(), first + perBar) - 1;
            std::int64_t count = 0;
            for (std::size_t i = first; i <= last; ++i)
                count += buckets[i].count;
            counts->append(double(count));
            most = std::max(most, count);
            labels << milliseconds(buckets[last].toMs);
        }
    }
    auto *series = new QBarSeries;
    series->append(counts);
    series->setBarWidth(1.0);
    chart->addSeries(series);
    auto *upTo = new QBarCategoryAxis;
    upTo->append(labels);
    upTo->setTitleText(tr("ms, up to"));
    upTo->setLabelsAngle(-90);
    QFont small = upTo->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    upTo->setLabelsFont(small);
    auto *answers = new QValueAxis;
    answers->setRange(0, double(most));
    answers->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(upTo, Qt::AlignBottom);
    chart->addAxis(answers, Qt::AlignLeft);
    series->attachAxis(upTo);
    series->attachAxis(answers);
    chart->legend()->hide();
}
