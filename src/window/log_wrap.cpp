// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_wrap.h"

#include "frame_text.h"

#include <QFontMetricsF>

CharWidths::CharWidths(const QFont &font) : m_font(font), m_narrow(QFontMetricsF(font).horizontalAdvance(u'0')) {}

qreal CharWidths::measure(QChar c) const
{
    auto known = m_measured.constFind(c.unicode());
    if (known == m_measured.cend())
        known = m_measured.insert(c.unicode(), QFontMetricsF(m_font).horizontalAdvance(c));
    return *known;
}

qreal CharWidths::of(QStringView text) const
{
    qreal width = 0;
    for (const QChar c : text)
        width += of(c);
    return width;
}

namespace {

// Nothing on the row yet and its first word does not fit: the word breaks
// where it overflows, keeping at least one character on the row.
qsizetype wordBreak(QStringView text, qsizetype position, qsizetype wordEnd, qreal availableWidth,
                    const CharWidths &widths)
{
    qreal taken = 0;
    qsizetype end = position;
    while (end < wordEnd && (end == position || taken + widths.of(text[end]) <= availableWidth))
        taken += widths.of(text[end++]);
    return end;
}

// Where a row that starts at `start` ends: after the last word that fits
// whole (spaces after it hang past the edge), or, when not even the first
// fits, where that word overflows (at least one character a row).
qsizetype rowEnd(QStringView text, qsizetype start, qreal availableWidth, const CharWidths &widths)
{
    const qsizetype length = text.size();
    qreal width = 0;
    qsizetype position = start;
    while (position < length) {
        // Measured only as far as it could fit: a word of megabytes (a
        // pasted blob) would otherwise be measured again for every row.
        qsizetype wordEnd = position;
        qreal wordWidth = 0;
        while (wordEnd < length && text[wordEnd] != u' ' && width + wordWidth <= availableWidth)
            wordWidth += widths.of(text[wordEnd++]);
        if (width + wordWidth > availableWidth)
            return position == start ? wordBreak(text, position, wordEnd, availableWidth, widths) : position;
        width += wordWidth;
        position = wordEnd;
        while (position < length && text[position] == u' ')
            width += widths.of(text[position++]);  // spaces hang past the edge
    }
    return length;
}

}  // namespace

std::vector<RowSpan> wrapRows(QStringView text, qreal availableWidth, const CharWidths &widths)
{
    std::vector<RowSpan> rows;
    qsizetype start = 0;
    do {
        const qsizetype end = rowEnd(text, start, availableWidth, widths);
        rows.push_back({start, end - start});
        start = end;
    } while (start < text.size());
    return rows;
}

int frameLineRows(LogLineKind kind, std::size_t byteCount, qreal availableWidth, const CharWidths &widths)
{
    const std::string_view prefix = FrameText::prefix(kind);
    const qreal columns = availableWidth / widths.narrow();
    // The prefix, then words of two digits each followed by a space: the
    // first row holds those whose digits end within it, as does every later
    // row. Too narrow a view for that takes the general way.
    const qsizetype firstRowWords = FrameText::bytesFitting(columns - qreal(prefix.size()));
    const qsizetype laterRowWords = FrameText::bytesFitting(columns);
    if (firstRowWords < 1 || laterRowWords < 1) {
        const QString text = QString::fromLatin1(prefix) + QStringLiteral("00 ").repeated(qsizetype(byteCount));
        return int(wrapRows(text, availableWidth, widths).size());
    }
    const auto bytes = qsizetype(byteCount);
    if (bytes <= firstRowWords)
        return 1;
    return int(1 + (bytes - firstRowWords + laterRowWords - 1) / laterRowWords);
}
