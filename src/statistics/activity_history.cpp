// SPDX-License-Identifier: GPL-3.0-or-later
#include "activity_history.h"

#include <algorithm>

// Keeps per-second counts in a ring where a second's slot is its number modulo 300. Counting and
// merging first move the ring forward through this method, which zeroes the slots of skipped
// seconds before they are reused; the newest second never goes back. Reading moves nothing and
// leaves out seconds the ring does not hold.
void ActivityHistory::moveTo(std::int64_t second)
{
    if (second <= m_latestSecond)
        return;
    // The seconds passed since the newest count are empty.
    const std::int64_t passed = m_latestSecond < 0 ? seconds : std::min<std::int64_t>(second - m_latestSecond, seconds);
    for (std::int64_t s = second - passed + 1; s <= second; ++s) {
        m_seconds[std::size_t(s % seconds)] = {};
    }
    m_latestSecond = second;
}

void ActivityHistory::count(Kind kind, std::int64_t second)
{
    // With 1000 as the newest second, 701 still counts and 700 does not: its slot now belongs to
    // 1000.
    if (second < 0 || second <= m_latestSecond - seconds)
        return;  // older than the history keeps
    moveTo(second);
    ++(m_seconds[std::size_t(second % seconds)].*member(kind));
}

void ActivityHistory::addTo(std::vector<double> &series, Kind kind, std::int64_t nowSecond) const
{
    const auto count = member(kind);
    for (int i = 0; i < seconds && i < int(series.size()); ++i) {
        // For nowSecond 1000, entry 0 is second 701 and entry 299 is second 1000.
        const std::int64_t second = nowSecond - seconds + 1 + i;
        // Only seconds this ring still holds: newer than what it dropped,
        // not newer than its newest.
        if (second < 0 || second > m_latestSecond || second <= m_latestSecond - seconds)
            continue;
        series[std::size_t(i)] += double(m_seconds[std::size_t(second % seconds)].*count);
    }
}

void ActivityHistory::merge(const ActivityHistory &other)
{
    if (other.m_latestSecond < 0)
        return;
    moveTo(other.m_latestSecond);
    for (std::int64_t second = other.m_latestSecond - seconds + 1; second <= other.m_latestSecond; ++second) {
        // If this ring is at 1100 and the other at 1000, seconds 701 to 800 are skipped and 801 to
        // 1000 added.
        if (second < 0 || second <= m_latestSecond - seconds)
            continue;
        const auto slot = std::size_t(second % seconds);
        m_seconds[slot].reports += other.m_seconds[slot].reports;
        m_seconds[slot].answers += other.m_seconds[slot].answers;
    }
}
