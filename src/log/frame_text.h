// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A frame's line as text: its prefix ("     Re: " or "Send-->: "), then its
// hex dump text, three characters a byte ("02 "). Written here, and here
// alone worked out where each byte stands in it, for whatever finds,
// paints, wraps or counts a frame's text without writing it.

#include "hex.h"
#include "log_line.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

namespace FrameText {

// What precedes a frame's hex dump text.
constexpr std::string_view prefix(LogLineKind kind)
{
    return kind == LogLineKind::Sent ? std::string_view("Send-->: ") : std::string_view("     Re: ");
}

// The text of a frame of `byteCount` bytes, its prefix included.
constexpr std::size_t length(LogLineKind kind, std::size_t byteCount)
{
    return prefix(kind).size() + hexDumpCharsPerByte * byteCount;
}

// Where byte `at`'s first digit stands in the text.
constexpr qsizetype byteColumn(LogLineKind kind, std::size_t at)
{
    return qsizetype(length(kind, at));
}

// What `count` bytes' digits take from the first one's first digit to the
// last one's second: the space after the last is left out.
constexpr qsizetype digitsLength(std::size_t count)
{
    return qsizetype(hexDumpCharsPerByte * count) - 1;
}

// How many bytes start before `column` of the text (none within the prefix);
// may exceed the frame's bytes.
constexpr qsizetype bytesStartingBefore(LogLineKind kind, qsizetype column)
{
    const auto perByte = qsizetype(hexDumpCharsPerByte);
    // Rounded up: a byte starting at or after the column is not counted.
    return std::max<qsizetype>(0, (column - qsizetype(prefix(kind).size()) + perByte - 1) / perByte);
}

// How many bytes' digits fit in `columns` characters, the space after the
// last one hanging past the edge, as a row of a text field wraps them.
inline qsizetype bytesFitting(qreal columns)
{
    return qsizetype(std::floor((columns + 1) / qreal(hexDumpCharsPerByte)));
}

// The text of a frame, added to out.
void append(std::string &out, LogLineKind kind, std::string_view bytes);

}  // namespace FrameText
