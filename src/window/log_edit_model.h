// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operator's caret and selection in a log, and what moving and editing
// do to them and to the lines, the way a plain text field does it. Knows no
// widget: it reads the lines and their rows through LogDocument, so it can be
// driven with plain strings.

#include "log_kept_line.h"

#include <QString>
#include <QStringList>

#include <compare>
#include <utility>

// A place between characters, as (line, column).
struct LogPosition {
    qsizetype line = 0;
    qsizetype column = 0;
    // The same place once a line went in before line `inserted`.
    LogPosition afterLineInserted(qsizetype inserted) const { return {line >= inserted ? line + 1 : line, column}; }
    friend bool operator==(const LogPosition &, const LogPosition &) = default;
    friend auto operator<=>(const LogPosition &, const LogPosition &) = default;
};

// What the caret moves through: the lines a log keeps, then the empty line
// after its final line break (an empty log is one empty line), and how they
// lie in rows on screen.
class LogDocument {
public:
    virtual ~LogDocument() = default;
    // Every line, the empty last one included; at least one.
    virtual qsizetype lineCount() const = 0;
    // The lines the log keeps: all but the empty last one, if there is one.
    virtual qsizetype keptLineCount() const = 0;
    virtual QString lineText(qsizetype line) const = 0;
    virtual qsizetype lineLength(qsizetype line) const = 0;
    // Rows of every line, the empty last one included.
    virtual qint64 rowCount() const = 0;
    // The row a position is on, and (if asked) how far into it.
    virtual qint64 rowOf(const LogPosition &position, qreal *x) const = 0;
    // The position nearest to x in a row; rows outside the document are
    // taken as its first or last.
    virtual LogPosition positionInRow(qint64 row, qreal x) const = 0;
    // A kept line as it is stored, to be put back as it was; a document of
    // plain strings has typed text lines.
    virtual KeptLine keptLine(qsizetype line) const { return KeptLine::typedText(lineText(line)); }
};

// What an edit does to the lines: kept lines [first, first + replaced)
// become `lines`; the log then ends with a line break or not, and the caret
// goes to `caret`.
struct LogEdit {
    qsizetype first = 0;
    qsizetype replaced = 0;
    QStringList lines;
    bool endsWithLineBreak = false;
    LogPosition caret;
};

enum class LogMove {
    NextChar,
    PreviousChar,
    NextLine,  // by rows on screen, as the arrow keys go
    PreviousLine,
    NextPage,
    PreviousPage,
    StartOfLine,  // of the row on screen
    EndOfLine,
    StartOfDocument,
    EndOfDocument,
    NextWord,  // Ctrl+Right: log_words.h; past a line's end, to the next line
    PreviousWord,
};

class LogEditModel {
public:
    explicit LogEditModel(const LogDocument &document) : m_document(document) {}

    LogPosition cursor() const { return m_cursor; }
    LogPosition anchor() const { return m_anchor; }
    bool hasSelection() const { return m_cursor != m_anchor; }
    // The selection from its start to its end, whichever way it was made.
    std::pair<LogPosition, LogPosition> selection() const;
    QString selectedText() const;

    // Puts the caret somewhere; `select` keeps the anchor where it is.
    void moveTo(const LogPosition &to, bool select);
    void reset() { m_cursor = m_anchor = {}; }
    void selectAll();
    // The word (between spaces) around a position, as a double click takes it.
    void selectWord(const LogPosition &at);
    // Whole lines with their line breaks, as a triple click takes them (the
    // last line has none): from line `from` to line `to`, the caret at the
    // end `to` is on.
    void selectLines(qsizetype from, qsizetype to);
    // Where a move takes the caret; a page is `pageRows` rows.
    LogPosition destination(LogMove move, bool select, int pageRows) const;

    // The edit typing `text` makes: it replaces the selection, or goes in at
    // the caret. The model is not changed; the caret goes where the edit
    // says once the lines are changed.
    LogEdit typed(const QString &text) const;
    // Backspace and Delete: without a selection, selects the character
    // before or after the caret. Whether there is something to delete.
    bool selectForDeletion(bool forward);
    // A line came at the end of the log, which ended at `previousEnd`: a
    // lone caret there moves on to the new end, a selection stays.
    void followAppend(const LogPosition &previousEnd);
    // A line went in before line `line`: the caret and the selection stay on
    // the characters they were on.
    void lineInserted(qsizetype line);

    LogPosition documentEnd() const;
    LogPosition nextChar(const LogPosition &position) const;
    LogPosition previousChar(const LogPosition &position) const;

private:
    LogPosition byRows(qint64 rows) const;
    LogPosition byWord(const LogPosition &from, bool forward) const;

    const LogDocument &m_document;
    LogPosition m_cursor, m_anchor;
};
