// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_row_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Received and sent frames apart at a glance, and a frame that does not
// read right in red whatever its direction.
const QColor receivedColour(0x00, 0x30, 0xC0);
const QColor sentColour(0x00, 0x80, 0x20);
const QColor badFrameMark(0xD0, 0x00, 0x00);
const QColor badFrameBackground(0xFF, 0xDD, 0xDD);
// Matches not selected, in the yellow of a highlighter pen, under the text.
const QColor matchBackground(0xFF, 0xE0, 0x60);

// Plain lines break out of the switch and share the palette's text colour, so they follow the
// view's theme while the two directions keep fixed colours.
QColor tintColour(LineTint tint, const QPalette &colours)
{
    switch (tint) {
    case LineTint::Received: return receivedColour;
    case LineTint::Sent: return sentColour;
    case LineTint::Plain: break;
    }
    return colours.color(QPalette::Text);
}

}  // namespace

void PaintedLine::select(const LogPosition &start, const LogPosition &end, qsizetype line)
{
    if (start.line > line || line > end.line)
        return;
    selectedFrom = start.line == line ? start.column : 0;
    selectedTo = end.line == line ? end.column : toLineEnd;
}

// The painter and the widths are held by reference and must outlive this object; the geometry,
// column options and palette are copied.
LogRowPainter::LogRowPainter(QPainter &painter, const RowGeometry &geometry, const LogColumnOptions &columns,
                             const CharWidths &widths, const QPalette &colours)
    : m_painter(painter), m_geometry(geometry), m_columns(columns), m_widths(widths), m_colours(colours)
{
}

qreal LogRowPainter::paintLine(const PaintedLine &line, qreal y)
{
    const std::vector<RowSpan> &spans = line.rows->spans;
    const qreal rowHeight = m_geometry.rowHeight;
    const bool columnsShown = (m_columns.times || m_columns.ascii || m_columns.marks) && line.kept;
    const bool badFrame = m_columns.marks && frameMark(line.stored) != FrameMark::None;
    const QColor textColour = m_columns.marks ? tintColour(lineTint(line.stored), m_colours)
                                              : m_colours.color(QPalette::Text);
    // Only the rows from the first one on screen: a line can be taller
    // than the screen many times over.
    std::size_t r = 0;
    // A top of -50 with rows 20 high skips two rows and starts the third at -10, still partly in
    // view.
    if (y + rowHeight <= 0) {
        r = std::size_t(std::floor(-y / rowHeight));
        y += qreal(r) * rowHeight;
    }
    for (; r < spans.size() && y < m_geometry.height; ++r, y += rowHeight) {
        if (y + rowHeight <= 0)
            continue;
        const RowSpan &span = spans[r];
        const QStringView row = QStringView(line.rows->text).mid(span.start, span.length);
        // Later calls paint over earlier ones: a bad frame's background goes under the matches,
        // those under the text, and the caret on top.
        if (columnsShown)
            paintColumns(line, span, r == 0, badFrame, y);
        if (!line.matches.empty())
            paintMatches(line.matches, row, span, y);
        paintText(line, row, span, textColour, y);
        paintCaret(line.caret, row, span, r + 1 == spans.size(), y);
    }
    return y;
}

// The caret stands in the row holding its column; at a row's end only on
// the line's last row (a wrapped row's end is the next row's start).
void LogRowPainter::paintCaret(qsizetype caret, QStringView row, const RowSpan &span, bool lastRow, qreal y)
{
    const qsizetype end = span.start + span.length;
    // With rows [0, 10) and [10, 15), a caret at 10 is drawn only at the start of the second row,
    // and one at 15 at the end of it. The default of -1 lies before every row, so nothing is
    // drawn.
    if (caret < span.start || caret > end || (caret == end && !lastRow))
        return;
    const qreal x = m_geometry.textLeft + m_widths.of(row.left(caret - span.start));
    m_painter.fillRect(QRectF(x, y, 1, m_geometry.rowHeight), m_colours.color(QPalette::Text));
}

void LogRowPainter::paintColumns(const PaintedLine &line, const RowSpan &span, bool firstRow, bool badFrame, qreal y)
{
    const qreal rowHeight = m_geometry.rowHeight;
    // Filled before the time and ASCII text, which would otherwise be covered. The mark stays one
    // unit short of the margin's edge, where the time column starts.
    if (badFrame) {
        m_painter.fillRect(QRectF(m_geometry.textLeft, y, m_geometry.width - m_geometry.textLeft, rowHeight),
                           badFrameBackground);
        m_painter.fillRect(QRectF(0, y, m_geometry.margin - 1, rowHeight), badFrameMark);
    }
    m_painter.setPen(m_colours.color(QPalette::Disabled, QPalette::Text));
    if (m_columns.times && firstRow)
        m_painter.drawText(QPointF(m_geometry.margin, y + m_geometry.ascent), line.time);
    // Each row of a frame gets the ASCII for its own span, while the time stands beside the first
    // row only.
    if (m_geometry.asciiLeft >= 0 && line.stored.isFrame()) {
        const QString ascii = asciiOfRow(line.stored, span.start, span.length);
        if (!ascii.isEmpty())
            m_painter.drawText(QPointF(m_geometry.asciiLeft, y + m_geometry.ascent), ascii);
    }
}

void LogRowPainter::paintMatches(const std::vector<TextSpan> &matches, QStringView row, const RowSpan &span, qreal y)
{
    for (const TextSpan &match : matches) {
        // The match is clipped to the row and made relative to its start. One covering [8, 14)
        // paints columns 8 to 10 of a row [0, 10) and columns 0 to 4 of the next; on rows it does
        // not touch, the clipped range is empty or reversed.
        const qsizetype from = std::max(match.start, span.start) - span.start;
        const qsizetype to = std::min(match.start + match.length, span.start + span.length) - span.start;
        if (to <= from)
            continue;
        const qreal x = m_geometry.textLeft + m_widths.of(row.left(from));
        m_painter.fillRect(QRectF(x, y, m_widths.of(row.mid(from, to - from)), m_geometry.rowHeight), matchBackground);
    }
}

// The row's text with its selected part, if any, in the selection's colours.
void LogRowPainter::paintText(const PaintedLine &line, QStringView row, const RowSpan &span, const QColor &colour,
                              qreal y)
{
    // Both ends start at the row's length, so without a selection the first piece drawn is the
    // whole row and the rest is empty.
    qsizetype from = span.length, to = span.length;
    if (line.selectedFrom < line.selectedTo && span.start + span.length > line.selectedFrom
        && span.start < line.selectedTo) {
        // For a row [10, 20) and a selection from 15 to toLineEnd, this gives 5 and 10: the
        // minimum cuts the open end down to the row.
        from = std::max<qsizetype>(0, line.selectedFrom - span.start);
        to = std::min(span.length, line.selectedTo - span.start);
    }
    const qreal x0 = m_geometry.textLeft, baseline = y + m_geometry.ascent;
    const qreal xFrom = x0 + m_widths.of(row.left(from)), xTo = xFrom + m_widths.of(row.mid(from, to - from));
    m_painter.setPen(colour);
    m_painter.drawText(QPointF(x0, baseline), row.left(from).toString());
    if (to > from) {
        // This fill also hides any match background under the selected part, so it has to come
        // before that part's text.
        m_painter.fillRect(QRectF(xFrom, y, xTo - xFrom, m_geometry.rowHeight), m_colours.color(QPalette::Highlight));
        m_painter.setPen(m_colours.color(QPalette::HighlightedText));
        m_painter.drawText(QPointF(xFrom, baseline), row.mid(from, to - from).toString());
        m_painter.setPen(colour);
    }
    m_painter.drawText(QPointF(xTo, baseline), row.mid(to).toString());
}
