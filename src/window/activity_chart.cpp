// SPDX-License-Identifier: GPL-3.0-or-later
#include "activity_chart.h"

#include "activity_history.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
const QColor reportsColour(0x1f, 0x77, 0xb4);
const QColor answersColour(0xd6, 0x5f, 0x00);
constexpr int tickEverySeconds = 60;
}  // namespace

ActivityChart::ActivityChart(QWidget *parent) : DrawnChart(parent)
{
    setObjectName(QStringLiteral("activityChart"));
    setTexts();
}

void ActivityChart::setSeries(std::vector<double> reports, std::vector<double> answers)
{
    m_reports = std::move(reports);
    m_answers = std::move(answers);
    setTexts();
    update();
}

void ActivityChart::setTexts()
{
    double most = 0;
    for (const std::vector<double> *series : {&m_reports, &m_answers}) {
        for (const double count : *series)
            most = std::max(most, count);
    }
    std::vector<ChartTick> seconds;
    for (int ago = ActivityHistory::seconds; ago >= 0; ago -= tickEverySeconds)
        seconds.push_back({double(-ago), QString::number(ago)});
    setAxes(CountScale::fitting(most), std::move(seconds), tr("per second"), tr("seconds ago"));
    setLegend({{tr("reports"), reportsColour, Qt::SolidLine}, {tr("answers"), answersColour, Qt::DashLine}});
}

void ActivityChart::changeEvent(QEvent *event)
{
    DrawnChart::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setTexts();
}

// The newest second at 0, the oldest kept at the left edge.
double ActivityChart::across(double secondsAgo) const
{
    return (secondsAgo + ActivityHistory::seconds) / ActivityHistory::seconds;
}

void ActivityChart::paintPlot(QPainter &painter, const QRectF &plot) const
{
    paintSeries(painter, plot, m_reports, QPen(reportsColour, 1.5, Qt::SolidLine));
    paintSeries(painter, plot, m_answers, QPen(answersColour, 1.5, Qt::DashLine));
}

void ActivityChart::paintSeries(QPainter &painter, const QRectF &plot, const std::vector<double> &series,
                                const QPen &pen) const
{
    const auto seconds = qsizetype(series.size());
    QPainterPath path;
    for (qsizetype i = 0; i < seconds; ++i) {
        const QPointF point(plot.left() + across(double(i - seconds + 1)) * plot.width(),
                            plot.bottom() - counts().position(series[std::size_t(i)]) * plot.height());
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    painter.setPen(pen);
    painter.drawPath(path);
}

QString ActivityChart::describe(double x) const
{
    const auto seconds = qsizetype(m_reports.size());
    if (seconds == 0 || qsizetype(m_answers.size()) != seconds)
        return {};
    const int ago = std::clamp(int(std::lround((1 - x) * ActivityHistory::seconds)), 0, int(seconds) - 1);
    const std::size_t at = std::size_t(seconds - 1 - ago);
    return tr("%1 s ago: %2 reports, %3 answers")
        .arg(ago)
        .arg(std::llround(m_reports[at]))
        .arg(std::llround(m_answers[at]));
}
