// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_undo.h"

#include <algorithm>

namespace {

// A line's share of a step: its characters and the string around them.
std::size_t lineBytes(const QString &line)
{
    return std::size_t(line.size()) * sizeof(QChar) + sizeof(QString);
}

std::size_t linesBytes(const QStringList &lines)
{
    std::size_t bytes = 0;
    for (const QString &line : lines)
        bytes += lineBytes(line);
    return bytes;
}

}  // namespace

std::size_t LogUndoStack::bytesOf(const Entry &entry)
{
    std::size_t bytes = sizeof(Entry) + linesBytes(entry.redo.lines);
    for (const KeptLine &line : entry.undo.lines)
        bytes += line.size();
    return bytes;
}

void LogUndoStack::clear()
{
    m_done.clear();
    m_undone.clear();
    m_bytes = 0;
    m_open = false;
}

void LogUndoStack::lineInserted(qsizetype line)
{
    // Lines [first, first + count) now in the log: for a step done, the ones
    // it put there; for one undone, the ones it would replace again.
    const auto splits = [line](qsizetype first, qsizetype count) { return first < line && line < first + count; };
    const bool split = std::ranges::any_of(
                           m_done, [&](const Entry &entry) { return splits(entry.undo.first, entry.undo.replaced); })
                    || std::ranges::any_of(
                           m_undone, [&](const Entry &entry) { return splits(entry.redo.first, entry.redo.replaced); });
    if (split) {
        clear();
        return;
    }
    const auto moveOn = [line](Entry &entry) {
        if (entry.redo.first >= line) {
            ++entry.redo.first;
            ++entry.undo.first;
        }
        entry.redo.caret = entry.redo.caret.afterLineInserted(line);
        entry.anchorBefore = entry.anchorBefore.afterLineInserted(line);
        entry.cursorBefore = entry.cursorBefore.afterLineInserted(line);
    };
    std::ranges::for_each(m_done, moveOn);
    std::ranges::for_each(m_undone, moveOn);
}

void LogUndoStack::record(const LogDocument &document, const LogEdit &edit, const LogPosition &anchor,
                          const LogPosition &cursor, Kind kind)
{
    for (const Entry &undone : m_undone)
        m_bytes -= undone.bytes;
    m_undone.clear();
    if (merge(edit, anchor, cursor, kind))
        return;
    Entry entry;
    entry.redo = edit;
    entry.anchorBefore = anchor;
    entry.cursorBefore = cursor;
    entry.kind = kind;
    std::size_t bytes = sizeof(Entry) + linesBytes(edit.lines);
    // The replaced lines are read only as far as the limit: past it the
    // edit cannot be undone whatever they hold.
    for (qsizetype line = edit.first; line < edit.first + edit.replaced && bytes <= m_limit; ++line) {
        entry.undo.lines.push_back(document.keptLine(line));
        bytes += entry.undo.lines.back().size();
    }
    if (bytes > m_limit) {
        clear();
        return;
    }
    entry.undo.first = edit.first;
    entry.undo.replaced = edit.lines.size();
    entry.undo.endsWithLineBreak = document.lineCount() > document.keptLineCount();
    entry.bytes = bytes;
    m_bytes += bytes;
    m_done.push_back(std::move(entry));
    m_open = kind != Kind::Other;
    keepWithinLimit();
}

// One more character typed or deleted on a line the step already changed,
// where its caret left off: that line's new text replaces the step's.
bool LogUndoStack::merge(const LogEdit &edit, const LogPosition &anchor, const LogPosition &cursor, Kind kind)
{
    if (!m_open || m_done.empty() || kind == Kind::Other)
        return false;
    Entry &last = m_done.back();
    const qsizetype within = edit.first - last.redo.first;
    if (last.kind != kind || last.redo.caret != cursor || anchor != cursor || edit.replaced != 1
        || edit.lines.size() != 1 || within < 0 || within >= last.redo.lines.size())
        return false;
    m_bytes -= last.bytes;
    last.redo.lines[within] = edit.lines.front();
    last.redo.endsWithLineBreak = edit.endsWithLineBreak;
    last.redo.caret = edit.caret;
    last.bytes = bytesOf(last);
    m_bytes += last.bytes;
    keepWithinLimit();
    return true;
}

void LogUndoStack::keepWithinLimit()
{
    while (m_bytes > m_limit && m_done.size() > 1) {
        m_bytes -= m_done.front().bytes;
        m_done.pop_front();
    }
    if (m_bytes > m_limit)
        clear();
}

std::optional<LogUndoStack::Step> LogUndoStack::undo(const LogDocument &document)
{
    return take(document, true);
}

std::optional<LogUndoStack::Step> LogUndoStack::redo(const LogDocument &document)
{
    return take(document, false);
}

std::optional<LogUndoStack::Step> LogUndoStack::take(const LogDocument &document, bool undoing)
{
    m_open = false;
    if (undoing ? m_done.empty() : m_undone.empty())
        return std::nullopt;
    Entry entry;
    if (undoing) {
        entry = std::move(m_done.back());
        m_done.pop_back();
    } else {
        entry = std::move(m_undone.back());
        m_undone.pop_back();
    }
    Step step;
    if (undoing) {
        step.edit.first = entry.undo.first;
        step.edit.replaced = entry.undo.replaced;
        step.edit.endsWithLineBreak = entry.undo.endsWithLineBreak;
        step.edit.caret = entry.cursorBefore;
        step.restores = true;
        step.restored = entry.undo.lines;
    } else {
        step.edit = entry.redo;
    }
    if (step.edit.first + step.edit.replaced > document.keptLineCount()) {
        clear();  // not the lines the steps were made on; never guess
        return std::nullopt;
    }
    // Lines appended since lie after the edit: the log goes on ending as
    // they left it.
    if (step.edit.first + step.edit.replaced < document.keptLineCount())
        step.edit.endsWithLineBreak = document.lineCount() > document.keptLineCount();
    if (undoing) {
        step.anchor = entry.anchorBefore;
        step.cursor = entry.cursorBefore;
        m_undone.push_back(std::move(entry));
    } else {
        step.anchor = step.cursor = entry.redo.caret;
        m_done.push_back(std::move(entry));
    }
    return step;
}
