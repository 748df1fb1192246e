// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the log view paints the rows of one line: the columns and marks beside
// it (log_columns.h), the find's matches under it, the text with the
// selected part in the selection's colours, and the caret. The view works
// out what a line holds (PaintedLine) and where the rows go; this only
// paints them.

#include "line_match.h"
#include "log_columns.h"
#include "log_layout.h"

#include <QPalette>
#include <QString>

#include <limits>
#include <vector>

class QPainter;

// One line as it is painted.
struct PaintedLine {
    LogLayout::Wrapped rows;  // its text and where it breaks into rows
    bool kept = false;        // a kept line, not the empty one after the last
    LogLine stored;           // as kept, when columns are shown (else empty)
    QString time;             // the time column's text, beside its first row
    std::vector<TextSpan> matches;
    // The selected columns [selectedFrom, selectedTo); none when they meet.
    qsizetype selectedFrom = 0;
    qsizetype selectedTo = 0;
    static constexpr qsizetype toLineEnd = std::numeric_limits<qsizetype>::max();
    qsizetype caret = -1;  // the caret's column when it is painted on this line

    // The part of a selection from `start` to `end` that lies on line `line`.
    void select(const LogPosition &start, const LogPosition &end, qsizetype line);
};

// Where the view's rows and columns lie, in the viewport.
struct RowGeometry {
    qreal margin = 0;  // left of the text area and right of the ASCII column
    qreal rowHeight = 0;
    qreal ascent = 0;
    qreal textLeft = 0;  // after the margin and the time column
    qreal width = 0;     // of the viewport
    qreal height = 0;
    qreal asciiLeft = -1;  // where the ASCII column starts; -1 when it is not shown
};

class LogRowPainter {
public:
    LogRowPainter(QPainter &painter, const RowGeometry &geometry, const LogColumnOptions &columns,
                  const CharWidths &widths, const QPalette &colours);

    // Paints the line's rows from `y`, the top of its first row (which may
    // lie above the viewport), down to the viewport's bottom; gives the top
    // of the row after its last.
    qreal paintLine(const PaintedLine &line, qreal y);

private:
    void paintColumns(const PaintedLine &line, const RowSpan &span, bool firstRow, bool badFrame, qreal y);
    void paintMatches(const std::vector<TextSpan> &matches, QStringView row, const RowSpan &span, qreal y);
    void paintText(const PaintedLine &line, QStringView row, const RowSpan &span, const QColor &colour, qreal y);
    void paintCaret(qsizetype caret, QStringView row, const RowSpan &span, bool lastRow, qreal y);

    QPainter &m_painter;
    RowGeometry m_geometry;
    LogColumnOptions m_columns;
    const CharWidths &m_widths;
    QPalette m_colours;
};
