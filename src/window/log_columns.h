// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the log view paints beside a line when the operator asks for it: a
// time column, an ASCII column for a frame's bytes, and marks for frames.
// Pure decisions on one line at a time, so the view only places them. None
// of it is part of the line's text: the caret, the selection, Copy and Save
// As see the line as it always is.

#include "log_line.h"
#include "log_store.h"

#include <QString>

#include <optional>

// The operator's choices for one view; everything off is the plain view.
struct LogColumnOptions {
    bool times = false;       // a time column before each line
    bool timeDeltas = false;  // in it, the time since the line before, not the clock
    bool ascii = false;       // an ASCII column beside a frame's hex
    bool marks = false;       // received and sent in their colours, bad frames marked

    bool operator==(const LogColumnOptions &) const = default;
};

// The width of the time column, in characters: the time of day
// ("09:51:50.123") and one space to keep it off the line. The date would take
// a third of a narrow view from the hex; the tool tip still gives it.
constexpr int timeColumnChars = 13;

// A line's local time of day to the millisecond, as the tool tip's time ends;
// empty for a line the operator typed.
QString absoluteTimeText(const LogLine &line);
// The time since the line before as seconds to the millisecond ("+0.250",
// "+61.003"; "-0.002" if the clock went back). Empty for a typed line, and
// when no earlier line has a time.
QString deltaTimeText(const LogLine &line, std::optional<qint64> previousTimeMs);

// The time of the nearest line before `line` that has one (lines the
// operator typed have none), looking back over at most `furthest` lines so
// that a long paste costs a paint no more than a screenful.
std::optional<qint64> previousLineTime(const LogStore &store, qsizetype line, qsizetype furthest = 256);

// How many characters wide the ASCII column is beside rows `columns`
// characters wide (the time column left aside): the fewest that hold the
// ASCII of as many bytes as a row of the narrower hex beside it holds, after
// a space, so that a row's last byte has its whole character.
int asciiColumnChars(qreal columns);

// A frame's bytes as ASCII, one character per byte, each byte that is not
// printable ASCII as '.'. Empty for a text line.
QString asciiText(const LogLine &line);
// The ASCII of the bytes whose hex starts within one row of the frame's
// shown text (the characters from `start`, `length` of them), so that each
// row's ASCII stands beside its own hex however the line breaks.
QString asciiOfRow(const LogLine &line, qsizetype start, qsizetype length);

// How a frame line is painted when marks are on.
enum class LineTint { Plain, Received, Sent };
LineTint lineTint(const LogLine &line);

// Why a frame is marked: the reading the tool tip gives of a received frame.
enum class FrameMark {
    None,         // a text line, a sent frame, or a frame that reads right
    NotStx,       // it does not start with STX
    TooShort,     // too few bytes for a frame
    WrongLength,  // the length byte disagrees with the bytes
    WrongCheck,   // the check value is wrong
};
FrameMark frameMark(const LogLine &line);
