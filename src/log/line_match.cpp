#include "line_match.h"

#include "hex.h"
#include "line_text.h"

#include <algorithm>

LineQuery parseLineQuery(const QString &typed)
{
    LineQuery query{typed, {}};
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

}  // namespace

std::vector<TextSpan> matchSpans(const LineQuery &query, const LogLine &line, QStringView shown)
{
    std::vector<TextSpan> spans;
    if (query.isEmpty())
        return spans;
    addTextMatches(spans, query.text, shown);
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

std::vector<TextSpan> matchSpans(const LineQuery &query, const LogLine &line)
{
    if (query.isEmpty())
        return {};
    return matchSpans(query, line, shownText(line));
}
