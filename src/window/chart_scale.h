// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the devices view's charts put their values and ticks, as plain
// numbers: an axis of counts from zero in whole, round steps, and the
// latency histogram's logarithmic axis in whole decades, with the
// histogram's buckets gathered into bars of equal width on it, the empty
// ones kept, so a step from 2.7 to 1631 ms looks as long as it is.

#include "latency_histogram.h"

#include <QString>

#include <vector>

struct ChartTick {
    double value;
    QString label;  // empty: a tick without a label
};

// Counts from 0 to `top`, ticked every `step` (1, 2 or 5 times a power of
// ten, never below 1): at least 0 to 4.
struct CountScale {
    double top = 4;
    double step = 1;

    static CountScale fitting(double most);
    std::vector<ChartTick> ticks() const;
    // 0 at the bottom, 1 at the top.
    double position(double count) const { return top > 0 ? count / top : 0; }
};

// Milliseconds from one power of ten to another, on a logarithmic scale.
struct LatencyScale {
    double fromMs = 0.1;
    double toMs = 1000;

    // The whole decades that hold [lowestMs, highestMs]; with nothing to
    // show, 0.1 ms to 1 s.
    static LatencyScale fitting(double lowestMs, double highestMs);
    // 0 at fromMs, 1 at toMs.
    double position(double ms) const;
    // Each decade labelled ("10 µs", "1 ms", "1 s"); 2 and 5 between them,
    // labelled too while the scale spans three decades or fewer.
    std::vector<ChartTick> ticks() const;
    int decades() const;
};

// One bar of the latency histogram: the answers that took [fromMs, toMs).
struct LatencyBar {
    double fromMs;
    double toMs;
    std::int64_t count;
};

// The histogram's buckets as at most `mostBars` bars of equal width on
// `scale`, empty ones included, from the scale's start to its end.
std::vector<LatencyBar> latencyBars(const LatencyHistogram &histogram, const LatencyScale &scale, int mostBars);

// "10 µs", "0.5 ms", "250 ms", "2 s": a latency as an axis labels it.
QString latencyLabel(double ms);
// "1.40 to 1.47 ms", for a bar's tool tip.
QString latencyRange(double fromMs, double toMs);
