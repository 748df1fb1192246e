// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_edit_model.h"

#include "log_words.h"

#include <algorithm>

// Turns caret moves, selections and typed text into positions and edits over the lines m_document
// reports. The state is the caret m_cursor and the anchor m_anchor: equal when nothing is
// selected, and either may come first, so code that needs them in order goes through selection().
// destination() and typed() only compute a result and leave it to the caller to move the caret or
// change the lines. When lines arrive by other means, followAppend() or lineInserted() brings both
// positions up to date.
std::pair<LogPosition, LogPosition> LogEditModel::selection() const
{
    return {std::min(m_cursor, m_anchor), std::max(m_cursor, m_anchor)};
}

QString LogEditModel::selectedText() const
{
    const auto [from, to] = selection();
    if (from == to)
        return {};
    QStringList parts;
    for (qsizetype line = from.line; line <= to.line; ++line) {
        const QString text = m_document.lineText(line);
        const qsizetype start = line == from.line ? from.column : 0;
        // Only the first and last lines are cut: from (1,3) to (2,2) over "abcdef" and "xyz" gives
        // "def" and "xy".
        const qsizetype end = line == to.line ? to.column : text.size();
        parts << text.mid(start, end - start);
    }
    return parts.join(u'\n');
}

void LogEditModel::moveTo(const LogPosition &to, bool select)
{
    m_cursor = to;
    if (!select)
        m_anchor = m_cursor;
}

void LogEditModel::selectAll()
{
    m_anchor = {};
    m_cursor = documentEnd();
}

void LogEditModel::selectWord(const LogPosition &at)
{
    const QString text = m_document.lineText(at.line);
    qsizetype start = at.column, end = at.column;
    // In "ab cd" column 4 widens to 3 and 5, taking "cd"; between two spaces nothing is selected.
    // The column must not exceed the line's length, as characters are read by index.
    while (start > 0 && text[start - 1] != u' ')
        --start;
    while (end < text.size() && text[end] != u' ')
        ++end;
    m_anchor = {at.line, start};
    m_cursor = {at.line, end};
}

void LogEditModel::selectLines(qsizetype from, qsizetype to)
{
    const qsizetype last = m_document.lineCount() - 1;
    from = std::clamp<qsizetype>(from, 0, last);
    to = std::clamp<qsizetype>(to, 0, last);
    const auto after = [&](qsizetype line) {
        return line < last ? LogPosition{line + 1, 0} : LogPosition{line, m_document.lineLength(line)};
    };
    // Going upward, the anchor goes after line `from` so that this line stays covered: from 5 to 3
    // gives anchor (6,0) and caret (3,0).
    m_anchor = to >= from ? LogPosition{from, 0} : after(from);
    m_cursor = to >= from ? after(to) : LogPosition{to, 0};
}

LogPosition LogEditModel::documentEnd() const
{
    const qsizetype last = m_document.lineCount() - 1;
    return {last, m_document.lineLength(last)};
}

LogPosition LogEditModel::nextChar(const LogPosition &position) const
{
    // A line break counts as one character. At the document's end the position comes back
    // unchanged, which selectForDeletion() relies on.
    if (position.column < m_document.lineLength(position.line))
        return {position.line, position.column + 1};
    return position.line < m_document.lineCount() - 1 ? LogPosition{position.line + 1, 0} : position;
}

LogPosition LogEditModel::previousChar(const LogPosition &position) const
{
    if (position.column > 0)
        return {position.line, position.column - 1};
    return position.line > 0 ? LogPosition{position.line - 1, m_document.lineLength(position.line - 1)} : position;
}

// Up and down keep the caret's x, as far as the row reached allows; past the
// first or the last row they go to the document's start or end.
LogPosition LogEditModel::byRows(qint64 rows) const
{
    qreal x = 0;
    const qint64 row = m_document.rowOf(m_cursor, &x) + rows;
    if (row < 0)
        return {};
    if (row >= m_document.rowCount())
        return documentEnd();
    return m_document.positionInRow(row, x);
}

LogPosition LogEditModel::destination(LogMove move, bool select, int pageRows) const
{
    switch (move) {
    case LogMove::NextChar:
        // An arrow without Shift leaves a selection at its end or start.
        return hasSelection() && !select ? selection().second : nextChar(m_cursor);
    case LogMove::PreviousChar: return hasSelection() && !select ? selection().first : previousChar(m_cursor);
    case LogMove::NextLine: return byRows(1);
    case LogMove::PreviousLine: return byRows(-1);
    case LogMove::NextPage: return byRows(pageRows);
    case LogMove::PreviousPage: return byRows(-pageRows);
    case LogMove::StartOfLine:
    case LogMove::EndOfLine:
        // An x far beyond either side of the row makes positionInRow() settle on its last or first
        // position.
        return m_document.positionInRow(m_document.rowOf(m_cursor, nullptr), move == LogMove::EndOfLine ? 1e9 : -1);
    case LogMove::StartOfDocument: return {};
    case LogMove::EndOfDocument: return documentEnd();
    case LogMove::NextWord:
    case LogMove::PreviousWord: return byWord(m_cursor, move == LogMove::NextWord);
    }
    return m_cursor;
}

// A word move within the line; from a line's end or start it crosses the
// line break alone, as a text field's does.
LogPosition LogEditModel::byWord(const LogPosition &from, bool forward) const
{
    const qsizetype length = m_document.lineLength(from.line);
    if (forward && from.column >= length)
        return nextChar({from.line, length});
    if (!forward && from.column == 0)
        return previousChar(from);
    const QString text = m_document.lineText(from.line);
    return {from.line, forward ? nextWordColumn(text, from.column) : previousWordColumn(text, from.column)};
}

// The edit changes only the lines it touches. One that reaches the end and
// leaves the last line empty leaves the log ending with a line break; one
// that leaves text there makes that text the last line.
LogEdit LogEditModel::typed(const QString &text) const
{
    const auto [from, to] = selection();
    const qsizetype lastLine = m_document.lineCount() - 1;
    const qsizetype kept = m_document.keptLineCount();
    LogEdit edit;
    edit.first = from.line;
    // The empty last line is not a kept one, so it is never counted as replaced: with "a", "b" and
    // the empty line, typing at (2,0) gives min(3, 2) - 2 = 0, a pure insertion.
    edit.replaced = std::max<qsizetype>(0, std::min(to.line + 1, kept) - from.line);
    // Splitting yields at least one line even for empty text, so last() below is valid; typing an
    // empty text deletes the selection.
    edit.lines = (m_document.lineText(from.line).left(from.column) + text + m_document.lineText(to.line).mid(to.column))
                     .split(u'\n');
    edit.endsWithLineBreak = lastLine >= kept;
    // Typing "x" on the empty last line leaves "x" without a break; typing "x" and a break splits
    // into "x" and "", and the "" becomes the flag.
    if (to.line == lastLine) {
        edit.endsWithLineBreak = edit.lines.last().isEmpty();
        if (edit.endsWithLineBreak)
            edit.lines.removeLast();
    }
    const qsizetype newLines = text.count(u'\n');
    // Without a break lastIndexOf() is -1 and the whole size is added to the column. "ab", a break
    // and "cd" typed at (2,5) give 5 - 3 = 2, so (3,2).
    edit.caret = {from.line + newLines, (newLines ? 0 : from.column) + text.size() - (text.lastIndexOf(u'\n') + 1)};
    return edit;
}

bool LogEditModel::selectForDeletion(bool forward)
{
    // Only the anchor moves, so the caret stays put until the edit is made.
    if (!hasSelection())
        m_anchor = forward ? nextChar(m_cursor) : previousChar(m_cursor);
    return hasSelection();
}

void LogEditModel::followAppend(const LogPosition &previousEnd)
{
    // The old end must be noted before the append, since documentEnd() already gives the new one
    // here.
    if (!hasSelection() && m_cursor == previousEnd)
        m_cursor = m_anchor = documentEnd();
}

void LogEditModel::lineInserted(qsizetype line)
{
    m_cursor = m_cursor.afterLineInserted(line);
    m_anchor = m_anchor.afterLineInserted(line);
}
