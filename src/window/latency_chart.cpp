// SPDX-License-Identifier: GPL-3.0-or-later
#include "latency_chart.h"

#include <QEvent>
#include <QPainter>

namespace {
const QColor barColour(0x1f, 0x77, 0xb4);
}  // namespace

LatencyChart::LatencyChart(QWidget *parent) : DrawnChart(parent)
{
    setObjectName(QStringLiteral("latencyChart"));
    // Gives the scale and axes a state to paint before the first answers arrive.
    setHistogram(LatencyHistogram());
}

// The order matters: the bars are laid out on the new scale, and setTexts() reads both the bars
// and the scale.
void LatencyChart::setHistogram(const LatencyHistogram &histogram)
{
    const std::vector<LatencyHistogram::Bucket> buckets = histogram.buckets();
    // A logarithmic axis cannot start at 0, so a first bucket from 0 is given half the next
    // bucket's lower edge instead: were that edge 1 ms, the axis would be fitted from 0.5 ms.
    m_scale = buckets.empty() ? LatencyScale()
                              : LatencyScale::fitting(buckets.front().fromMs > 0 ? buckets.front().fromMs
                                                                                 : LatencyHistogram::lowerEdgeMs(1) / 2,
                                                      buckets.back().toMs);
    m_bars = latencyBars(histogram, m_scale, mostBars);
    m_answers = histogram.count();
    setTexts();
    update();
}

void LatencyChart::setTexts()
{
    // Taken from the bars, not the buckets, since a bar can hold several buckets' answers; stays 0
    // without bars.
    std::int64_t most = 0;
    for (const LatencyBar &bar : m_bars)
        most = std::max(most, bar.count);
    setAxes(CountScale::fitting(double(most)), m_scale.ticks(), tr("answers"),
            tr("time to answer (logarithmic scale)"));
}

void LatencyChart::changeEvent(QEvent *event)
{
    DrawnChart::changeEvent(event);
    // The axis titles are stored already translated, so they have to be set again; the other texts
    // are translated on each use.
    if (event->type() == QEvent::LanguageChange)
        setTexts();
}

double LatencyChart::across(double ms) const
{
    return m_scale.position(ms);
}

void LatencyChart::paintPlot(QPainter &painter, const QRectF &plot) const
{
    if (m_answers == 0) {
        painter.setPen(palette().placeholderText().color());
        painter.drawText(plot, Qt::AlignCenter, tr("No answers yet"));
        return;
    }
    painter.setPen(QPen(barColour.darker(130), 1));
    painter.setBrush(barColour);
    for (const LatencyBar &bar : m_bars) {
        // A bar of no height would still leave its outline on the axis.
        if (bar.count == 0)
            continue;
        const double left = plot.left() + across(bar.fromMs) * plot.width();
        const double right = plot.left() + across(bar.toMs) * plot.width();
        const double top = plot.bottom() - counts().position(double(bar.count)) * plot.height();
        painter.drawRect(QRectF(QPointF(left, top), QPointF(right, plot.bottom())));
    }
}

const LatencyBar *LatencyChart::barAt(double x) const
{
    for (const LatencyBar &bar : m_bars) {
        // The right edge belongs to the next bar, so an x on a shared edge finds just one. The
        // pointer leads into m_bars and holds only until the next setHistogram().
        if (x >= across(bar.fromMs) && x < across(bar.toMs))
            return &bar;
    }
    return nullptr;
}

QString LatencyChart::describe(double x) const
{
    const LatencyBar *bar = barAt(x);
    if (!bar)
        return {};
    // tr() puts the count in for %n and picks the plural form by it; arg() then fills in the
    // range.
    return tr("%1: %n answer(s)", nullptr, int(bar->count)).arg(latencyRange(bar->fromMs, bar->toMs));
}
