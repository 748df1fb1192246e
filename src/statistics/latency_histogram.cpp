// SPDX-License-Identifier: GPL-3.0-or-later
#include "latency_histogram.h"

#include <algorithm>
#include <cmath>

namespace {
// Bucket 0 holds everything below 10 µs; bucket b >= 1 holds
// [smallest * growth^(b-1), smallest * growth^b).
constexpr double smallestMs = 0.01;
constexpr double growth = 1.05;
// Up to about 40 minutes, far beyond any answer worth waiting for; longer
// ones share the last bucket.
constexpr int bucketCount = 1 + 550;
}  // namespace

double LatencyHistogram::lowerEdgeMs(int bucket)
{
    return bucket == 0 ? 0.0 : smallestMs * std::pow(growth, bucket - 1);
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

void LatencyHistogram::add(double ms)
{
    ms = std::max(ms, 0.0);
    const int bucket = bucketOf(ms);
    if (int(m_counts.size()) <= bucket)
        m_counts.resize(std::size_t(bucket) + 1, 0);
    ++m_counts[std::size_t(bucket)];
    m_min = m_count == 0 ? ms : std::min(m_min, ms);
    m_max = m_count == 0 ? ms : std::max(m_max, ms);
    ++m_count;
}

void LatencyHistogram::merge(const LatencyHistogram &other)
{
    if (other.m_count == 0)
        return;
    if (m_counts.size() < other.m_counts.size())
        m_counts.resize(other.m_counts.size(), 0);
    for (std::size_t b = 0; b < other.m_counts.size(); ++b)
        m_counts[b] += other.m_counts[b];
    m_min = m_count == 0 ? other.m_min : std::min(m_min, other.m_min);
    m_max = m_count == 0 ? other.m_max : std::max(m_max, other.m_max);
    m_count += other.m_count;
}

std::optional<double> LatencyHistogram::minMs() const
{
    return m_count ? std::optional(m_min) : std::nullopt;
}

std::optional<double> LatencyHistogram::maxMs() const
{
    return m_count ? std::optional(m_max) : std::nullopt;
}

std::optional<double> LatencyHistogram::percentileMs(double q) const
{
    if (m_count == 0)
        return std::nullopt;
    // The rank of the latency asked for, counted from 1.
    const auto rank = std::int64_t(std::max(1.0, std::ceil(q * double(m_count))));
    std::int64_t seen = 0;
    for (std::size_t b = 0; b < m_counts.size(); ++b) {
        seen += m_counts[b];
        if (seen >= rank)
            return std::clamp(lowerEdgeMs(int(b) + 1), m_min, m_max);
    }
    return m_max;
}

std::vector<LatencyHistogram::Bucket> LatencyHistogram::buckets() const
{
    std::vector<Bucket> shown;
    for (std::size_t b = 0; b < m_counts.size(); ++b) {
        if (m_counts[b])
            shown.push_back({lowerEdgeMs(int(b)), lowerEdgeMs(int(b) + 1), m_counts[b]});
    }
    return shown;
}
