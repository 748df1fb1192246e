// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart_scale.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Decade edges are powers of ten; a logarithm a hair off one must not add
// a decade.
constexpr double edgeSlack = 1e-9;

// A bucket's lower edge as the axis places it: the one below 10 µs (which
// starts at 0) is drawn as wide as its neighbour.
double shownEdge(int bucket)
{
    return bucket == 0
             ? LatencyHistogram::lowerEdgeMs(1) / (LatencyHistogram::lowerEdgeMs(2) / LatencyHistogram::lowerEdgeMs(1))
             : LatencyHistogram::lowerEdgeMs(bucket);
}

// Three significant digits, without an exponent.
QString significant(double value)
{
    const int decimals = value > 0 ? std::clamp(2 - int(std::floor(std::log10(value))), 0, 6) : 0;
    return QString::number(value, 'f', decimals);
}

// The same without trailing zeros after the point, for an axis: "0.5", "10".
QString rounded(double value)
{
    QString text = significant(value);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

}  // namespace

CountScale CountScale::fitting(double most)
{
    if (!(most > 4))
        return {};
    const double wanted = most / 5;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    double step = power * 10;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (power * factor >= wanted) {
            step = power * factor;
            break;
        }
    }
    step = std::max(1.0, std::round(step));
    return {step * std::ceil(most / step), step};
}

std::vector<ChartTick> CountScale::ticks() const
{
    const QLocale numbers(QLocale::English);
    std::vector<ChartTick> ticks;
    for (double value = 0; value <= top + step / 2; value += step)
        ticks.push_back({value, numbers.toString(qint64(std::llround(value)))});
    return ticks;
}

LatencyScale LatencyScale::fitting(double lowestMs, double highestMs)
{
    if (!(lowestMs > 0) || !(highestMs >= lowestMs))
        return {};
    const double from = std::pow(10.0, std::floor(std::log10(lowestMs) + edgeSlack));
    double to = std::pow(10.0, std::ceil(std::log10(highestMs) - edgeSlack));
    if (to <= from)
        to = from * 10;
    return {from, to};
}

double LatencyScale::position(double ms) const
{
    if (!(ms > 0))
        return 0;
    return std::log(ms / fromMs) / std::log(toMs / fromMs);
}

int LatencyScale::decades() const
{
    return int(std::lround(std::log10(toMs / fromMs)));
}

std::vector<ChartTick> LatencyScale::ticks() const
{
    const bool labelBetween = decades() <= 3;
    std::vector<ChartTick> ticks;
    for (int decade = 0; decade <= decades(); ++decade) {
        const double power = fromMs * std::pow(10.0, decade);
        ticks.push_back({power, latencyLabel(power)});
        if (decade == decades())
            break;
        for (const double factor : {2.0, 5.0})
            ticks.push_back({power * factor, labelBetween ? latencyLabel(power * factor) : QString()});
    }
    return ticks;
}

std::vector<LatencyBar> latencyBars(const LatencyHistogram &histogram, const LatencyScale &scale, int mostBars)
{
    const int first = LatencyHistogram::bucketOf(scale.fromMs);
    const int end = LatencyHistogram::bucketOf(scale.toMs) + 1;
    const int perBar = std::max(1, (end - first + mostBars - 1) / std::max(1, mostBars));
    std::vector<LatencyBar> bars;
    for (int bucket = first; bucket < end; bucket += perBar) {
        const double from = std::max(scale.fromMs, shownEdge(bucket));
        const double to = std::min(scale.toMs, shownEdge(bucket + perBar));
        if (to > from)
            bars.push_back({from, to, 0});
    }
    for (const LatencyHistogram::Bucket &bucket : histogram.buckets()) {
        const int index = LatencyHistogram::bucketOf(bucket.fromMs);
        const int bar = std::clamp((index - first) / perBar, 0, int(bars.size()) - 1);
        if (!bars.empty())
            bars[std::size_t(bar)].count += bucket.count;
    }
    return bars;
}

QString latencyLabel(double ms)
{
    if (ms < 0.1)
        return QCoreApplication::translate("ChartScale", "%1 µs").arg(rounded(ms * 1000));
    if (ms < 1000)
        return QCoreApplication::translate("ChartScale", "%1 ms").arg(rounded(ms));
    return QCoreApplication::translate("ChartScale", "%1 s").arg(rounded(ms / 1000));
}

QString latencyRange(double fromMs, double toMs)
{
    return QCoreApplication::translate("ChartScale", "%1 to %2 ms").arg(significant(fromMs), significant(toMs));
}
