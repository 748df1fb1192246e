// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where Ctrl+Left and Ctrl+Right stop within a line, as a plain text field
// stops: on at the start of the next word past the spaces after it, and back
// at the start of the word before. A run of punctuation (the separators a
// text field knows: . , ? ! @ # $ : ; - < > [ ] ( ) { } = / + % & ^ * ' " ` ~ | \)
// counts as a word of its own, so "Send-->:" takes two steps.

#include <QStringView>

// The column Ctrl+Right goes to from `column`; the line's length at its end.
qsizetype nextWordColumn(QStringView line, qsizetype column);
// The column Ctrl+Left goes to from `column`; 0 at the line's start.
qsizetype previousWordColumn(QStringView line, qsizetype column);
