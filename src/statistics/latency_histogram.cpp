// SPDX-License-Identifier: GPL-3.0-or-later
#include "latency_histogram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {
// Bucket 0 holds everything below 10 µs; bucket b >= 1 holds
// [smallest * growth^(b-1), smallest * growth^b).
constexpr double smallestMs = 0.01;
constexpr double growth = 1.05;
// Up to about 50 days (0.01 ms x 1.05^550), far beyond any answer; longer
// ones share the last bucket.
constexpr int bucketCount = 1 + 550;
static_assert(bucketCount <= std::numeric_limits<std::uint16_t>::max());

// The rank, counted from 1, of the latency at q among count of them.
std::int64_t rankOf(double q, std::int64_t count)
{
    return std::int64_t(std::max(1.0, std::ceil(q * double(count))));
}

double edgeMs(int bucket)
{
    return bucket == 0 ? 0.0 : smallestMs * std::pow(growth, bucket - 1);
}

// Every edge a bucket has, worked out once: two of them are asked for each
// latency added, ten thousand devices' answers fifty thousand times a second.
const std::array<double, bucketCount + 1> &edgesMs()
{
    static const std::array<double, bucketCount + 1> edges = [] {
        std::array<double, bucketCount + 1> all{};
        for (int bucket = 0; bucket <= bucketCount; ++bucket)
            all[std::size_t(bucket)] = edgeMs(bucket);
        return all;
    }();
    return edges;
}
}  // namespace

double LatencyHistogram::lowerEdgeMs(int bucket)
{
    if (bucket >= 0 && bucket <= bucketCount)
        return edgesMs()[std::size_t(bucket)];
    return edgeMs(bucket);
}

int LatencyHistogram::bucketOf(double ms)
{
    if (!(ms >= smallestMs))
        return 0;
    const int bucket = 1 + int(std::floor(std::log(ms / smallestMs) / std::log(growth)));
    // Rounding may put an edge value one bucket off; the edges decide.
    int fixed = std::clamp(bucket, 1, bucketCount - 1);
    if (fixed < bucketCount - 1 && ms >= lowerEdgeMs(fixed + 1))
        ++fixed;
    else if (fixed > 1 && ms < lowerEdgeMs(fixed))
        --fixed;
    return fixed;
}

// Summarised, the count's latencies stand at four places: one at the least,
// up to the median's rank at the median's bucket, up to the 99th
// percentile's at its bucket, the rest at the most. Each figure then reads
// back as it was.
template <typename Add>
void LatencyHistogram::forEachBucket(Add add) const
{
    if (!isSummarised()) {
        for (std::size_t b = 0; b < m_counts.size(); ++b) {
            if (m_counts[b])
                add(int(b), std::int64_t(m_counts[b]));
        }
        return;
    }
    const std::int64_t median = rankOf(0.5, m_count);
    const std::int64_t p99 = rankOf(0.99, m_count);
    add(bucketOf(m_min), 1);
    add(m_medianBucket, median - 1);
    add(m_p99Bucket, p99 - median);
    add(bucketOf(m_max), m_count - p99);
}

void LatencyHistogram::countInto(int bucket, std::int64_t count)
{
    if (count <= 0)
        return;
    if (int(m_counts.size()) <= bucket)
        m_counts.resize(std::size_t(bucket) + 1, 0);
    m_counts[std::size_t(bucket)] += std::uint32_t(count);
}

void LatencyHistogram::add(double ms)
{
    ms = std::max(ms, 0.0);
    if (isSummarised()) {
        const LatencyHistogram summary = *this;
        summary.forEachBucket([this](int bucket, std::int64_t count) { countInto(bucket, count); });
    }
    countInto(bucketOf(ms), 1);
    m_min = m_count == 0 ? ms : std::min(m_min, ms);
    m_max = m_count == 0 ? ms : std::max(m_max, ms);
    ++m_count;
}

void LatencyHistogram::merge(const LatencyHistogram &other)
{
    if (other.m_count == 0)
        return;
    if (isSummarised()) {
        const LatencyHistogram summary = *this;
        summary.forEachBucket([this](int bucket, std::int64_t count) { countInto(bucket, count); });
    }
    other.forEachBucket([this](int bucket, std::int64_t count) { countInto(bucket, count); });
    m_min = m_count == 0 ? other.m_min : std::min(m_min, other.m_min);
    m_max = m_count == 0 ? other.m_max : std::max(m_max, other.m_max);
    m_count += other.m_count;
}

void LatencyHistogram::summarise()
{
    if (m_count == 0 || isSummarised())
        return;
    m_medianBucket = std::uint16_t(percentileBucket(0.5));
    m_p99Bucket = std::uint16_t(percentileBucket(0.99));
    std::vector<std::uint32_t>().swap(m_counts);  // its room too, not only its counts
}

std::optional<double> LatencyHistogram::minMs() const
{
    return m_count ? std::optional(m_min) : std::nullopt;
}

std::optional<double> LatencyHistogram::maxMs() const
{
    return m_count ? std::optional(m_max) : std::nullopt;
}

int LatencyHistogram::percentileBucket(double q) const
{
    if (isSummarised()) {
        if (q <= 0.5)
            return m_medianBucket;
        return q <= 0.99 ? m_p99Bucket : bucketOf(m_max);
    }
    const std::int64_t rank = rankOf(q, m_count);
    std::int64_t seen = 0;
    for (std::size_t b = 0; b < m_counts.size(); ++b) {
        seen += m_counts[b];
        if (seen >= rank)
            return int(b);
    }
    return bucketOf(m_max);
}

std::optional<double> LatencyHistogram::percentileMs(double q) const
{
    if (m_count == 0)
        return std::nullopt;
    return std::clamp(lowerEdgeMs(percentileBucket(q) + 1), m_min, m_max);
}

std::vector<LatencyHistogram::Bucket> LatencyHistogram::buckets() const
{
    std::vector<std::int64_t> counts;
    forEachBucket([&counts](int bucket, std::int64_t count) {
        if (count <= 0)
            return;
        if (int(counts.size()) <= bucket)
            counts.resize(std::size_t(bucket) + 1, 0);
        counts[std::size_t(bucket)] += count;
    });
    std::vector<Bucket> shown;
    for (std::size_t b = 0; b < counts.size(); ++b) {
        if (counts[b])
            shown.push_back({lowerEdgeMs(int(b)), lowerEdgeMs(int(b) + 1), counts[b]});
    }
    return shown;
}
