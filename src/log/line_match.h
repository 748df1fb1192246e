// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the operator looks for in a log and where a line shows it. The query
// is matched without regard to case against the line's shown text
// (line_text.h); a query that reads as hex byte pairs, spaced or run together
// ("02 10", "0210"), also finds those bytes in a frame line, wherever its
// dump puts them; and in a frame line, the query is also looked for in its
// bytes as the view's ASCII column shows them ("HELLO" finds 48 45 4C 4C 4F),
// the match being where those bytes stand in the dump. Pure, so the view, a
// test and a headless console match the same way.

#include "log_line.h"

#include <QString>
#include <QStringView>

#include <string>
#include <vector>

struct LineQuery {
    QString text;       // as typed
    std::string bytes;  // the bytes a hex query names; empty when it names none
    // The text in lower case when it is plain ASCII, for frames, whose text
    // is ASCII and need not become a QString to be searched.
    std::string asciiLower;
    bool ascii = false;

    bool isEmpty() const { return text.isEmpty(); }
};

LineQuery parseLineQuery(const QString &typed);

// A frame's byte as the ASCII column shows it: printable ASCII as itself,
// anything else as '.'.
constexpr char asciiColumnChar(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x7F ? char(byte) : '.';
}

// A stretch of a line's shown text, in characters.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextSpan &) const = default;
};

// The places a line shows the query, leftmost first and never overlapping:
// where a text match and a byte match overlap, the one starting first wins.
// `shown` is the line's shown text (shownText(line)), passed in by callers
// that have it already; without it a frame is searched as bytes and ASCII.
std::vector<TextSpan> matchSpans(const LineQuery &query, const LogLine &line, QStringView shown);
std::vector<TextSpan> matchSpans(const LineQuery &query, const LogLine &line);
