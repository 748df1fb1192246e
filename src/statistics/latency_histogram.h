// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Latencies of one device, kept as counts in buckets 5 % wide, so ten
// thousand devices answered for weeks cost a fixed, small amount each: the
// least and the most exactly, the median and the 99th percentile to within
// a bucket. A percentile is given as its bucket's upper edge (never above
// the largest latency seen), so it is never below the true one.
//
// Summarised (a device that has left), a histogram lets its buckets go and
// keeps only what its figures need: the count, the least and the most, and
// the buckets of the median and the 99th percentile. Its figures stay as
// they were; a latency added later, or a merge, takes the summary as that
// many latencies at those four places, so the figures go on from there to
// within the buckets the summary kept.

#include <cstdint>
#include <optional>
#include <vector>

class LatencyHistogram {
public:
    void add(double ms);
    // Adds another's counts (for a chart over several devices).
    void merge(const LatencyHistogram &other);
    // Lets the buckets go; the figures stay.
    void summarise();
    bool isSummarised() const { return m_count > 0 && m_counts.empty(); }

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
    // The bucket where the latency of rank ceil(q * count) falls.
    int percentileBucket(double q) const;
    // Calls add(bucket, count) for each bucket with latencies: the summary's
    // four places when summarised.
    template <typename Add>
    void forEachBucket(Add add) const;
    void countInto(int bucket, std::int64_t count);

    std::vector<std::uint32_t> m_counts;  // grown as latencies come; empty when summarised
    std::int64_t m_count = 0;
    double m_min = 0;
    double m_max = 0;
    std::uint16_t m_medianBucket = 0;  // when summarised
    std::uint16_t m_p99Bucket = 0;
};
