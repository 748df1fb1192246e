// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_store.h"

#include "block_memory.h"
#include "line_record.h"

#include <algorithm>
#include <new>

namespace {
constexpr std::size_t blockSize = std::size_t(1) << 20;
// A header's row count that means "see the side table".
constexpr std::uint16_t tallRows = 0xFFFF;

// What a header holds for a line of that many rows (at least one).
std::uint16_t rowsField(int rows)
{
    return rows < tallRows ? std::uint16_t(std::max(rows, 1)) : tallRows;
}

// Blocks are mapped straight from the system rather than taken from the
// heap: the heap keeps what it frees for later, so after CLEAR a window that
// had held a gigabyte would go on holding hundreds of megabytes.
char *mapBlock(std::size_t size)
{
    char *block = BlockMemory::reserve(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

}  // namespace

const char *LogStore::recordAt(std::uint64_t location) const
{
    return m_blocks[std::size_t(location >> 32)].data + (location & 0xFFFFFFFFu);
}

LogStore::Line LogStore::at(qsizetype line) const
{
    return Line{LineRecord::read(recordAt(m_index[std::size_t(line)]))};
}

int LogStore::rowsAt(qsizetype line) const
{
    const std::uint64_t location = m_index[std::size_t(line)];
    const std::uint16_t rows = LineRecord::rows(recordAt(location));
    return rows == tallRows ? m_tallRows.at(location) : rows;
}

void LogStore::setRowsAt(qsizetype line, int rows)
{
    const std::uint64_t location = m_index[std::size_t(line)];
    char *record = const_cast<char *>(recordAt(location));
    const std::uint16_t value = rowsField(rows);
    LineRecord::setRows(record, value);
    if (value == tallRows)
        m_tallRows[location] = rows;
    else
        m_tallRows.erase(location);
}

std::uint64_t LogStore::store(const LogLine &line, int rows)
{
    static_assert(LineRecord::headerBytes + sizeof(std::uint64_t) == 32,
                  "32 bytes a line beside its own: header and index entry");
    const std::size_t needed = LineRecord::size(line);
    if (m_blocks.empty() || m_usedInLastBlock + needed > m_blocks.back().size) {
        const std::size_t size = std::max(blockSize, needed);
        if (m_blocks.size() == m_blocks.capacity())  // so the push cannot fail with a block mapped
            m_blocks.reserve(std::max<std::size_t>(16, 2 * m_blocks.size()));
        m_blocks.push_back({mapBlock(size), size});
        m_usedInLastBlock = 0;
    }
    LineRecord::write(m_blocks.back().data + m_usedInLastBlock, line, rowsField(rows));
    const std::uint64_t location = (std::uint64_t(m_blocks.size() - 1) << 32) | m_usedInLastBlock;
    m_usedInLastBlock += needed;
    if (rowsField(rows) == tallRows)
        m_tallRows[location] = rows;
    return location;
}

void LogStore::append(const LogLine &line, int rows)
{
    m_index.push_back(storeAsAppended(line, rows));
}

std::uint64_t LogStore::storeAsAppended(const LogLine &line, int rows)
{
    if (line.isFrame())
        return store(line, rows);
    // A text line keeps its text as UTF-8, its time, its origin if it has
    // one and whether the operator typed it.
    std::string scratch;
    LogLine kept;
    kept.bytes = lineUtf8(line, scratch);
    kept.timeMs = line.timeMs;
    kept.origin = line.origin;
    kept.typed = line.typed;
    return store(kept, rows);
}

void LogStore::restore(qsizetype first, qsizetype count, const std::vector<LogLine> &lines,
                       const std::vector<int> &rows)
{
    std::vector<std::uint64_t> replacement;
    replacement.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        replacement.push_back(storeAsAppended(lines[i], 1));
    replaceIndex(first, count, replacement);
    for (std::size_t i = 0; i < lines.size(); ++i)
        setRowsAt(first + qsizetype(i), rows[i]);
}

void LogStore::replace(qsizetype first, qsizetype count, const QStringList &texts, const std::vector<int> &rows)
{
    // A line whose text the edit leaves as it was (the one Enter was pressed
    // at the end or start of) stays the line it was, bytes and kind included.
    const auto unchanged = [&](qsizetype old, qsizetype i) { return old < first + count && textAt(old) == texts[i]; };
    const bool keepFirst = count > 0 && !texts.isEmpty() && unchanged(first, 0);
    const bool keepLast = count > 0 && texts.size() > 1 && unchanged(first + count - 1, texts.size() - 1)
                       && (count > 1 || !keepFirst);
    LogLine typedLine;
    typedLine.typed = true;
    // Lines put in without replacing any (a redone edit, lines since
    // appended after them) are the operator's own, not the next line's.
    LogLine kept = count > 0 && first < size() ? LogLine(at(first)) : typedLine;
    kept.kind = LogLineKind::Text;
    std::vector<std::uint64_t> replacement;
    replacement.reserve(std::size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i == 0 && keepFirst) {
            replacement.push_back(m_index[std::size_t(first)]);
            continue;
        }
        if (i == texts.size() - 1 && keepLast) {
            replacement.push_back(m_index[std::size_t(first + count - 1)]);
            continue;
        }
        LogLine line = i == 0 ? kept : typedLine;
        const std::string text = texts[i].toStdString();
        line.bytes = text;
        replacement.push_back(store(line, 1));
    }
    replaceIndex(first, count, replacement);
    for (qsizetype i = 0; i < texts.size(); ++i)
        setRowsAt(first + i, rows[std::size_t(i)]);
}

void LogStore::replaceIndex(qsizetype first, qsizetype count, const std::vector<std::uint64_t> &replacement)
{
    const auto begin = m_index.begin() + std::ptrdiff_t(first);
    for (auto replaced = begin; replaced != begin + std::ptrdiff_t(count); ++replaced) {
        m_tallRows.erase(*replaced);
        if (std::find(replacement.begin(), replacement.end(), *replaced) == replacement.end())
            releaseIfAlone(*replaced);
    }
    m_index.erase(begin, begin + std::ptrdiff_t(count));
    m_index.insert(m_index.begin() + std::ptrdiff_t(first), replacement.begin(), replacement.end());
}

void LogStore::moveLastBefore(qsizetype line)
{
    std::rotate(m_index.begin() + std::ptrdiff_t(line), m_index.end() - 1, m_index.end());
}

LogStore::~LogStore()
{
    freeBlocks();
}

// A record too large for a shared block has one of its own. The records of
// shared blocks stay until CLEAR, but a line of megabytes the operator edits
// is stored anew for every key, so its old block goes back at once.
void LogStore::releaseIfAlone(std::uint64_t location)
{
    Block &block = m_blocks[std::size_t(location >> 32)];
    if (block.size <= blockSize)
        return;
    BlockMemory::release(block.data, block.size);
    block = {nullptr, 0};
}

void LogStore::freeBlocks()
{
    for (const Block &block : m_blocks) {
        if (block.data)
            BlockMemory::release(block.data, block.size);
    }
    std::vector<Block>().swap(m_blocks);
}

void LogStore::clear()
{
    freeBlocks();
    std::vector<std::uint64_t>().swap(m_index);
    std::unordered_map<std::uint64_t, int>().swap(m_tallRows);
    m_usedInLastBlock = 0;
    // The index, and whatever showing the lines left behind, came from the
    // heap; hand its free pages back too.
    BlockMemory::giveFreeHeapBack();
}

std::size_t LogStore::memoryUsed() const
{
    std::size_t used = m_index.capacity() * sizeof(std::uint64_t);
    for (const Block &block : m_blocks)
        used += block.size;
    return used;
}
