// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which rows of a view each line of a log takes, for a log of millions of
// lines: the rows of each line are kept in the LogStore beside the line, and
// this index adds up the rows above every chunk of lines, so the first row of
// a line, or the line of a row, costs one chunk's walk rather than the log's.

#include "log_store.h"

#include <deque>
#include <utility>
#include <vector>

class LogRowIndex {
public:
    explicit LogRowIndex(const LogStore &store) : m_store(&store) {}

    // Another log's lines, not yet counted.
    void setStore(const LogStore &store);
    // Counts only these of the store's lines, in this order (a filtered
    // view's), or every line again when null; none counted yet. The list is
    // the caller's and only grows at its end (appended()) until the next call.
    void setShownLines(const std::deque<qsizetype> *shown);
    // Counts every line again (their rows changed: another width or font).
    void rebuild() { rebuildFrom(0); }
    // Counts again from a line on: an edit replaced it and those after it.
    void rebuildFrom(qsizetype line);
    // The newest line (of the store, or of the shown ones) is new; its rows
    // are already kept.
    void appended();
    // No lines, and the memory of the sums given back.
    void clear();

    // Rows of every kept line.
    qint64 totalRows() const { return m_totalRows; }
    // The first row of a line; a line past the last starts after every row.
    qint64 firstRowOf(qsizetype line) const;
    // The line holding a row, and the row's place within that line. A row
    // past the last is the last row of the last line.
    std::pair<qsizetype, int> lineOfRow(qint64 row) const;

    static constexpr qsizetype linesPerChunk = 256;

private:
    qsizetype lineTotal() const { return m_shown ? qsizetype(m_shown->size()) : m_store->size(); }
    int rowsAt(qsizetype line) const { return m_store->rowsAt(m_shown ? (*m_shown)[std::size_t(line)] : line); }

    const LogStore *m_store;
    const std::deque<qsizetype> *m_shown = nullptr;
    std::vector<qint64> m_rowsBeforeChunk;  // rows above each chunk of lines
    qsizetype m_countedLines = 0;
    qint64 m_totalRows = 0;
};
