// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of one log, append-only, in large blocks: a frame line keeps its
// raw bytes and its kind and becomes hex text only when it is shown; other
// lines keep their text (UTF-8). Both keep the connection they are about
// when they have one. Each line costs 32 bytes beside its own
// bytes: its record's 24-byte header (line_record.h) in the block and an
// 8-byte index entry. The few lines taller than 65,534 rows keep their row
// count in a side table.

#include "log_line.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

class LogStore {
public:
    LogStore() = default;
    LogStore(const LogStore &) = delete;
    LogStore &operator=(const LogStore &) = delete;
    ~LogStore();

    // A kept line is a LogLine whose bytes lie in the store's block (its
    // QString text stays empty).
    using Line = LogLine;

    qsizetype size() const { return qsizetype(m_index.size()); }
    Line at(qsizetype line) const;
    QString textAt(qsizetype line) const { return at(line).rendered(); }
    int rowsAt(qsizetype line) const;
    void setRowsAt(qsizetype line, int rows);

    void append(const LogLine &line, int rows);
    // An operator's edit: lines [first, first + count) become `texts`. The
    // first keeps the time and origin it had; the others are typed lines.
    void replace(qsizetype first, qsizetype count, const QStringList &texts, const std::vector<int> &rows);
    // Lines [first, first + count) become `lines`, kept as append keeps
    // them: kind, bytes, time and origin, as they were before an edit that
    // is undone now.
    void restore(qsizetype first, qsizetype count, const std::vector<LogLine> &lines, const std::vector<int> &rows);
    // The last line goes in before line `line`, the lines from there on one
    // further each: a view keeps the line the operator is still typing at
    // the end below the lines that arrive meanwhile.
    void moveLastBefore(qsizetype line);
    // Empties the log and gives its memory back.
    void clear();

    // Bytes held for the lines, blocks and index together.
    std::size_t memoryUsed() const;

private:
    std::uint64_t store(const LogLine &line, int rows);
    // The record of a line as append keeps it.
    std::uint64_t storeAsAppended(const LogLine &line, int rows);
    void replaceIndex(qsizetype first, qsizetype count, const std::vector<std::uint64_t> &replacement);
    const char *recordAt(std::uint64_t location) const;

    struct Block {
        char *data;
        std::size_t size;
    };
    void releaseIfAlone(std::uint64_t location);
    void freeBlocks();

    std::vector<Block> m_blocks;
    std::size_t m_usedInLastBlock = 0;
    std::vector<std::uint64_t> m_index;                 // block << 32 | offset of each line's record
    std::unordered_map<std::uint64_t, int> m_tallRows;  // by record location
};
