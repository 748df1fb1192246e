// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_row_index.h"

#include <algorithm>

// Keeps a running total of rows at the start of each chunk, so a lookup jumps to one chunk and
// walks only its lines. Counting runs forward: appended() takes the next uncounted line, whose
// rows must already be in the store, and rebuildFrom() drops the sums after the changed chunk and
// feeds the remaining lines through appended(). Changing the store or the shown lines leaves
// nothing counted until a rebuild.
void LogRowIndex::setStore(const LogStore &store)
{
    m_store = &store;
    clear();
}

void LogRowIndex::setShownLines(const std::deque<qsizetype> *shown)
{
    m_shown = shown;
    clear();
}

void LogRowIndex::clear()
{
    std::vector<qint64>().swap(m_rowsBeforeChunk);
    m_countedLines = 0;
    m_totalRows = 0;
}

// The sums of the chunks before the line's own stay as they are.
void LogRowIndex::rebuildFrom(qsizetype line)
{
    const qsizetype chunk = std::min(line, m_countedLines) / linesPerChunk;
    if (chunk < qsizetype(m_rowsBeforeChunk.size())) {
        m_totalRows = m_rowsBeforeChunk[std::size_t(chunk)];
        m_rowsBeforeChunk.resize(std::size_t(chunk));
        m_countedLines = chunk * linesPerChunk;
    }
    while (m_countedLines < lineTotal())
        appended();
}

void LogRowIndex::appended()
{
    if (m_countedLines % linesPerChunk == 0)
        m_rowsBeforeChunk.push_back(m_totalRows);
    m_totalRows += rowsAt(m_countedLines++);
}

qint64 LogRowIndex::firstRowOf(qsizetype line) const
{
    if (line >= m_countedLines)
        return m_totalRows;
    const qsizetype chunk = line / linesPerChunk;
    qint64 row = m_rowsBeforeChunk[std::size_t(chunk)];
    for (qsizetype before = chunk * linesPerChunk; before < line; ++before)
        row += rowsAt(before);
    return row;
}

std::pair<qsizetype, int> LogRowIndex::lineOfRow(qint64 row) const
{
    if (m_countedLines == 0)
        return {0, 0};
    // The first chunk starting past the row is found, and the one before it holds the row.
    const auto chunk = std::max<qsizetype>(0, std::upper_bound(m_rowsBeforeChunk.begin(), m_rowsBeforeChunk.end(), row)
                                                  - m_rowsBeforeChunk.begin() - 1);
    qint64 first = m_rowsBeforeChunk[std::size_t(chunk)];
    for (qsizetype line = chunk * linesPerChunk; line < m_countedLines; ++line) {
        const int rows = rowsAt(line);
        if (row < first + rows)
            return {line, int(row - first)};
        first += rows;
    }
    const qsizetype last = m_countedLines - 1;
    return {last, rowsAt(last) - 1};
}
