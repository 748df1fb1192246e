// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How many reports and answers came in each of the last five minutes'
// seconds, for the charts: a ring of per-second counts, moved on as time
// goes (seconds with nothing in them count zero).

#include <array>
#include <cstdint>
#include <vector>

class ActivityHistory {
public:
    static constexpr int seconds = 300;
    enum class Kind { Reports, Answers };

    void count(Kind kind, std::int64_t second);
    // Adds another history's counts, as far as this one's seconds reach
    // (moved on to the other's newest second first).
    void merge(const ActivityHistory &other);
    // Adds this history's counts for the `seconds` seconds up to and with
    // `nowSecond`, oldest first, to `series` (which has that many entries).
    void addTo(std::vector<double> &series, Kind kind, std::int64_t nowSecond) const;

private:
    void moveTo(std::int64_t second);

    // A second's two counts side by side: a report and its answer, counted
    // moments apart, touch one cache line of ten thousand devices' rings.
    struct Second {
        std::uint32_t reports = 0;
        std::uint32_t answers = 0;
    };
    static std::uint32_t Second::*member(Kind kind)
    {
        return kind == Kind::Reports ? &Second::reports : &Second::answers;
    }

    std::int64_t m_latestSecond = -1;  // the newest second counted
    std::array<Second, seconds> m_seconds{};
};
