#pragma once
// A line's time as text, in one place: local ISO 8601 to the millisecond
// ("2026-12-14T09:51:50.123") as files, tool tips and standard output write
// it; for JSON with its offset from UTC, "+00:00" included
// ("2026-12-14T09:51:50.123+05:45"), as JSON readers parse it.

#include <QString>

#include <string>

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
