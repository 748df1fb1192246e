// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_match.h"

#include "frame_text.h"
#include "hex.h"
#include "line_text.h"

#include <algorithm>
#include <array>

namespace {
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
}  // namespace

LineQuery parseLineQuery(const QString &typed)
{
    LineQuery query{typed, {}, {}, false};
    query.ascii = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (query.ascii) {
        query.asciiLower = typed.toStdString();
        std::transform(query.asciiLower.begin(), query.asciiLower.end(), query.asciiLower.begin(), asciiLower);
    }
    const QByteArray latin = typed.trimmed().toLatin1();
    // Only plain ASCII can name bytes; toLatin1 turns anything else into '?'.
    if (!latin.isEmpty() && QString::fromLatin1(latin) == typed.trimmed()) {
        if (const auto bytes = parseHexRuns(std::string_view(latin.constData(), std::size_t(latin.size()))))
            query.bytes = *bytes;
    }
    return query;
}

namespace {

void addTextMatches(std::vector<TextSpan> &spans, const QString &text, QStringView shown)
{
    for (qsizetype from = 0;;) {
        const qsizetype at = shown.indexOf(text, from, Qt::CaseInsensitive);
        if (at < 0)
            return;
        spans.push_back({at, text.size()});
        from = at + text.size();
    }
}

// Where `count` bytes from offset `at` of a frame stand in its text, from
// the first digit to the last.
TextSpan bytesSpan(const LogLine &line, std::size_t at, std::size_t count)
{
    return {FrameText::byteColumn(line.kind, at), FrameText::digitsLength(count)};
}

// Where `wanted` stands in `text`, one place after another.
template <typename Found>
void forEachPlace(std::string_view text, std::string_view wanted, Found &&found)
{
    for (std::size_t at = text.find(wanted); at != std::string_view::npos; at = text.find(wanted, at + wanted.size()))
        found(at);
}

void addByteMatches(std::vector<TextSpan> &spans, const std::string &bytes, const LogLine &line)
{
    forEachPlace(line.bytes, bytes, [&](std::size_t at) { spans.push_back(bytesSpan(line, at, bytes.size())); });
}

// The bytes as the ASCII column shows them, in lower case.
void addAsciiColumnMatches(std::vector<TextSpan> &spans, const std::string &wanted, const LogLine &line)
{
    thread_local std::string column;
    column.resize(line.bytes.size());
    std::transform(line.bytes.begin(), line.bytes.end(), column.begin(),
                   [](char c) { return asciiLower(asciiColumnChar(static_cast<unsigned char>(c))); });
    forEachPlace(column, wanted, [&](std::size_t at) { spans.push_back(bytesSpan(line, at, wanted.size())); });
}

// A frame's text in lower case, written into `out`: ASCII, one character
// per byte of text.
void lowerFrameText(std::string &out, const LogLine &line)
{
    out.clear();
    FrameText::append(out, line.kind, line.bytes);
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
}

void addAsciiMatches(std::vector<TextSpan> &spans, const std::string &wanted, const std::string &text)
{
    forEachPlace(text, wanted, [&](std::size_t at) { spans.push_back({qsizetype(at), qsizetype(wanted.size())}); });
}

// Matches of several kinds, each kind leftmost first and never overlapping
// itself, as one such list: where two overlap, the one starting first (the
// shorter at the same start) is kept. A merge, not a sort: a frame of a
// kilobyte can hold a thousand matches of each kind, and a walk over a
// stream asks this of every line.
std::vector<TextSpan> merged(const std::array<std::vector<TextSpan> *, 3> &kinds)
{
    const auto found = std::ranges::count_if(kinds, [](const std::vector<TextSpan> *spans) { return !spans->empty(); });
    if (found <= 1) {
        const auto only = std::ranges::find_if(kinds,
                                               [](const std::vector<TextSpan> *spans) { return !spans->empty(); });
        return only == kinds.end() ? std::vector<TextSpan>() : std::move(**only);
    }
    const auto before = [](const TextSpan &a, const TextSpan &b) {
        return a.start != b.start ? a.start < b.start : a.length < b.length;
    };
    std::array<std::size_t, 3> next{};
    std::vector<TextSpan> kept;
    for (;;) {
        std::size_t earliest = kinds.size();
        for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
            if (next[kind] < kinds[kind]->size()
                && (earliest == kinds.size() || before((*kinds[kind])[next[kind]], (*kinds[earliest])[next[earliest]])))
                earliest = kind;
        }
        if (earliest == kinds.size())
            return kept;
        const TextSpan &span = (*kinds[earliest])[next[earliest]++];
        if (kept.empty() || span.start >= kept.back().start + kept.back().length)
            kept.push_back(span);
    }
}

// The text matches, and in a frame its byte and ASCII column matches.
std::vector<TextSpan> withFrameMatches(std::vector<TextSpan> spans, const LineQuery &query, const LogLine &line)
{
    if (!line.isFrame())
        return spans;
    thread_local std::vector<TextSpan> byteSpans, asciiSpans;
    byteSpans.clear();
    asciiSpans.clear();
    if (!query.bytes.empty())
        addByteMatches(byteSpans, query.bytes, line);
    if (query.ascii)
        addAsciiColumnMatches(asciiSpans, query.asciiLower, line);
    return merged({&spans, &byteSpans, &asciiSpans});
}

}  // namespace

std::vector<TextSpan> matchSpans(const LineQuery &query, const LogLine &line, QStringView shown)
{
    std::vector<TextSpan> spans;
    if (query.isEmpty())
        return spans;
    addTextMatches(spans, query.text, shown);
    return withFrameMatches(std::move(spans), query, line);
}

std::vector<TextSpan> matchSpans(const LineQuery &query, const LogLine &line)
{
    if (query.isEmpty())
        return {};
    if (!line.isFrame() || !query.ascii)
        return matchSpans(query, line, shownText(line));
    // A walk over a long log asks this of every line: the text goes into
    // one buffer kept per thread, not into a new QString each time.
    thread_local std::string text;
    lowerFrameText(text, line);
    std::vector<TextSpan> spans;
    addAsciiMatches(spans, query.asciiLower, text);
    return withFrameMatches(std::move(spans), query, line);
}
