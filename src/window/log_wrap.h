// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a log line breaks into rows at the view's width, as a plain text
// field breaks it: at the last space that lets the next word fit, spaces
// hanging past the edge; a word wider than a whole row breaks anywhere.
// Worked out by arithmetic on the character widths of a fixed-pitch font.

#include "log_line.h"

#include <QFont>
#include <QHash>
#include <QStringView>

#include <vector>

struct RowSpan {
    qsizetype start = 0;
    qsizetype length = 0;
};

// Advances of a fixed-pitch font: one width for the characters most lines
// hold, measured once for any other (Hangul is twice as wide).
class CharWidths {
public:
    explicit CharWidths(const QFont &font = QFont());
    qreal narrow() const { return m_narrow; }
    qreal of(QChar c) const { return c.unicode() < 0x80 ? m_narrow : measure(c); }
    qreal of(QStringView text) const;

private:
    qreal measure(QChar c) const;

    QFont m_font;
    qreal m_narrow = 0;
    mutable QHash<char16_t, qreal> m_measured;
};

// Rows of a line's text; an empty text takes one empty row.
std::vector<RowSpan> wrapRows(QStringView text, qreal availableWidth, const CharWidths &widths);

// Rows of a frame line (its prefix, then three characters a byte), without
// building its text.
int frameLineRows(LogLineKind kind, std::size_t byteCount, qreal availableWidth, const CharWidths &widths);
