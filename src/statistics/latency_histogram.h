// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answer latencies of one device, kept as counts in buckets 5 % wide, so
// ten thousand devices answered for weeks cost a fixed, small amount each:
// the least and the most exactly, the median and the 99th percentile to
// within a bucket. A percentile is given as its bucket's upper edge (never
// above the largest latency seen), so it is never below the true one.

#include <cstdint>
#include <optional>
#include <vector>

class LatencyHistogram {
public:
    void add(double ms);
    // Adds another's counts (for a chart over several devices).
    void merge(const LatencyHistogram &other);

    std::int64_t count() const { return m_count; }
    std::optional<double> minMs() const;
    std::optional<double> maxMs() const;
    // q from 0 to 1; nothing before the first latency.
    std::optional<double> percentileMs(double q) const;

    // The buckets with their edges, for a histogram chart: [from, to) ms.
    struct Bucket {
        double fromMs;
        double toMs;
        std::int64_t count;
    };
    std::vector<Bucket> buckets() const;

    static double lowerEdgeMs(int bucket);
    static int bucketOf(double ms);

private:
    std::vector<std::uint32_t> m_counts;  // grown as latencies come
    std::int64_t m_count = 0;
    double m_min = 0;
    double m_max = 0;
};
