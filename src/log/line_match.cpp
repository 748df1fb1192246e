#include "line_match.h"

#include "hex.h"
#include "line_text.h"

#include <algorithm>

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

// A byte at offset i of a frame is shown at the prefix's end plus 3 i, as
// two digits and a space; n bytes take 3 n - 1 characters.
void addByteMatches(std::vector<TextSpan> &spans, const std::string &bytes, const LogLine &line)
{
    const qsizetype prefix = qsizetype(framePrefix(line.kind).size());
    for (std::size_t from = 0;;) {
        const std::size_t at = line.bytes.find(bytes, from);
        if (at == std::string_view::npos)
            return;
        spans.push_back({prefix + 3 * qsizetype(at), 3 * qsizetype(bytes.size()) - 1});
        from = at + bytes.size();
    }
}

// A frame's text in lower case, written into `out`: ASCII, one character
// per byte of text.
void lowerFrameText(std::string &out, const LogLine &line)
{
    const std::string_view prefix = framePrefix(line.kind);
    out.assign(prefix);
    out.resize(prefix.size() + 3 * line.bytes.size());
    writeHexDumpText(line.bytes, out.data() + prefix.size());
    std::transform(out.begin(), out.end(), out.begin(), asciiLower);
}

void addAsciiMatches(std::vector<TextSpan> &spans, const std::string &wanted, const std::string &text)
{
    for (std::size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + wanted.size()))
        spans.push_back({qsizetype(at), qsizetype(wanted.size())});
}

std::vector<TextSpan> withByteMatches(std::vector<TextSpan> spans, const LineQuery &query, const LogLine &line)
{
    if (query.bytes.empty() || !line.isFrame())
        return spans;
    const std::size_t textMatches = spans.size();
    addByteMatches(spans, query.bytes, line);
    if (spans.size() == textMatches)
        return spans;
    std::inplace_merge(spans.begin(), spans.begin() + std::ptrdiff_t(textMatches), spans.end(),
                       [](const TextSpan &a, const TextSpan &b) { return a.start < b.start; });
    std::vector<TextSpan> kept;
    kept.reserve(spans.size());
    for (const TextSpan &span : spans) {
        if (kept.empty() || span.start >= kept.back().start + kept.back().length)
            kept.push_back(span);
    }
    return kept;
}

}  // namespace

std::vector<TextSpan> matchSpans(const LineQuery &query, const LogLine &line, QStringView shown)
{
    std::vector<TextSpan> spans;
    if (query.isEmpty())
        return spans;
    addTextMatches(spans, query.text, shown);
    return withByteMatches(std::move(spans), query, line);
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
    return withByteMatches(std::move(spans), query, line);
}
