// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operator's edits of one log view, to take back and make again, as a
// text field's Undo and Redo do. A step keeps the lines the edit replaced
// (as they were stored: a frame comes back a frame, with its time and
// connection) and the lines it put there, by line number: the console only ever appends
// after the last line, so the numbers stay true while lines arrive, and the
// lines that arrived are left alone by undo and redo. CLEAR empties it.
//
// The steps' texts together are bounded (byteLimit, 32 MB by default): the
// oldest steps go first. An edit whose texts alone pass the bound (a Select
// All and Delete over a log of hundreds of megabytes) is made but cannot be
// undone, and the steps before it go too, since their lines have changed
// under them: Undo is unavailable after it. Reading what such an edit
// replaces stops at the bound, so a gigabyte log is never copied.

#include "log_edit_model.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

class LogUndoStack {
public:
    // Edits of one kind made one after another at the caret (typing a
    // word, Backspace held down) undo together, as in a text field.
    enum class Kind { Other, Typing, DeletingBackward, DeletingForward };

    // What undo or redo does: the edit to make, then the selection to set.
    // Undo puts back the lines as they were stored: `restores`, with
    // `restored` in place of the edit's lines.
    struct Step {
        LogEdit edit;
        bool restores = false;
        std::vector<KeptLine> restored;
        LogPosition anchor, cursor;
    };

    static constexpr std::size_t defaultByteLimit = std::size_t(32) << 20;
    explicit LogUndoStack(std::size_t byteLimit = defaultByteLimit) : m_limit(byteLimit) {}

    // Called just before `edit` is made to `document`, with the selection
    // (anchor, cursor) the operator had.
    void record(const LogDocument &document, const LogEdit &edit, const LogPosition &anchor, const LogPosition &cursor,
                Kind kind);
    // The caret moved or the view was clicked: the next edit starts a step.
    void closeStep() { m_open = false; }
    void clear();
    // A line went in before line `line`. A step whose lines it came between
    // cannot be taken back as one any more: the steps go, as for an edit
    // too large to keep.
    void lineInserted(qsizetype line);

    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    // The step that takes back the last edit (or makes again the last one
    // taken back) in `document` as it is now; nothing when there is none.
    std::optional<Step> undo(const LogDocument &document);
    std::optional<Step> redo(const LogDocument &document);

    // What the steps hold, as counted against the limit.
    std::size_t bytes() const { return m_bytes; }
    std::size_t byteLimit() const { return m_limit; }

private:
    // Back to the lines before the edit.
    struct Restore {
        qsizetype first = 0;
        qsizetype replaced = 0;
        std::vector<KeptLine> lines;
        bool endsWithLineBreak = false;
    };
    struct Entry {
        Restore undo;
        LogEdit redo;  // the edit as the operator made it
        LogPosition anchorBefore, cursorBefore;
        Kind kind = Kind::Other;
        std::size_t bytes = 0;
    };
    static std::size_t bytesOf(const Entry &entry);
    bool merge(const LogEdit &edit, const LogPosition &anchor, const LogPosition &cursor, Kind kind);
    void keepWithinLimit();
    std::optional<Step> take(const LogDocument &document, bool undoing);

    std::size_t m_limit;
    std::size_t m_bytes = 0;
    std::deque<Entry> m_done;
    std::vector<Entry> m_undone;
    bool m_open = false;
};
