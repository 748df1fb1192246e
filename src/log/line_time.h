// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A line's time as text, in one place: local ISO 8601 to the millisecond
// ("2026-12-14T09:51:50.123") as files, tool tips and standard output write
// it; for JSON with its offset from UTC, "+00:00" included
// ("2026-12-14T09:51:50.123+05:45"), as JSON readers parse it.

#include <QString>

#include <string>
#include <unordered_map>

enum class TimeStyle { Local, LocalWithOffset };

QString lineTime(qint64 timeMs, TimeStyle style = TimeStyle::Local);

// The same, worked out once per millisecond: lines come far faster than the
// clock moves.
class LineTimeText {
public:
    explicit LineTimeText(TimeStyle style = TimeStyle::Local) : m_style(style) {}
    const std::string &of(qint64 timeMs);

private:
    TimeStyle m_style;
    qint64 m_timeMs = -1;
    std::string m_text;
};

// The same for many times at once, as a table of devices writes them: each
// second worked out once, its milliseconds written in (a zone's offset
// changes on whole seconds only). Working a time out asks the system for
// the zone, microseconds each; ten thousand devices' times are mostly the
// same few seconds. For one table: a zone changed meanwhile is not seen.
class LineTimeTable {
public:
    explicit LineTimeTable(TimeStyle style = TimeStyle::Local) : m_style(style) {}
    std::string of(qint64 timeMs);

private:
    TimeStyle m_style;
    std::unordered_map<qint64, std::string> m_secondText;  // by second, its .000 time
};
