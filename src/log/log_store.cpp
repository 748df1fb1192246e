#include "log_store.h"

#include "log_lines.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <malloc.h>
#include <new>
#include <sys/mman.h>

namespace {
constexpr std::size_t blockSize = std::size_t(1) << 20;
// A header's row count that means "see the side table".
constexpr std::uint16_t tallRows = 0xFFFF;

// What a header holds for a line of that many rows (at least one).
std::uint16_t rowsField(int rows) { return rows < tallRows ? std::uint16_t(std::max(rows, 1)) : tallRows; }

// Blocks are mapped straight from the system rather than taken from the
// heap: the heap keeps what it frees for later, so after CLEAR a window that
// had held a gigabyte would go on holding hundreds of megabytes.
char *mapBlock(std::size_t size)
{
    void *block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char *>(block);
}

std::uint32_t packAddress(const QString &dotted)
{
    in_addr address{};
    if (dotted.isEmpty() || ::inet_pton(AF_INET, dotted.toLatin1().constData(), &address) != 1)
        return 0;
    return address.s_addr;
}

QString unpackAddress(std::uint32_t packed)
{
    if (packed == 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = packed;
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}
}  // namespace

struct LogStore::Header {
    qint64 timeMs;
    std::uint32_t length;
    std::uint32_t peerAddress;  // network order; 0 for none
    std::int32_t position;
    std::uint16_t rows;
    std::uint8_t kind;
    std::uint8_t typed;
};

QString LogStore::Line::text() const
{
    switch (kind) {
    case LogLineKind::Received: return LogLines::received(bytes);
    case LogLineKind::Sent: return LogLines::sent(bytes);
    case LogLineKind::Text: break;
    }
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

const char *LogStore::recordAt(std::uint64_t location) const
{
    return m_blocks[std::size_t(location >> 32)].data + (location & 0xFFFFFFFFu);
}

LogStore::Header LogStore::headerAt(qsizetype line) const
{
    Header header;
    std::memcpy(&header, recordAt(m_index[std::size_t(line)]), sizeof header);
    return header;
}

LogStore::Line LogStore::at(qsizetype line) const
{
    const char *record = recordAt(m_index[std::size_t(line)]);
    Header header;
    std::memcpy(&header, record, sizeof header);
    Line result;
    result.kind = LogLineKind(header.kind);
    result.bytes = std::string_view(record + sizeof header, header.length);
    result.timeMs = header.timeMs;
    result.typed = header.typed != 0;
    if (header.peerAddress != 0 || header.position >= 0)
        result.origin = {unpackAddress(header.peerAddress), header.position};
    return result;
}

int LogStore::rowsAt(qsizetype line) const
{
    const std::uint64_t location = m_index[std::size_t(line)];
    std::uint16_t rows;
    std::memcpy(&rows, recordAt(location) + offsetof(Header, rows), sizeof rows);
    return rows == tallRows ? m_tallRows.at(location) : rows;
}

void LogStore::setRowsAt(qsizetype line, int rows)
{
    const std::uint64_t location = m_index[std::size_t(line)];
    char *record = const_cast<char *>(recordAt(location));
    const std::uint16_t value = rowsField(rows);
    std::memcpy(record + offsetof(Header, rows), &value, sizeof value);
    if (value == tallRows)
        m_tallRows[location] = rows;
    else
        m_tallRows.erase(location);
}

std::uint64_t LogStore::store(const Header &header, std::string_view bytes)
{
    static_assert(sizeof(Header) + sizeof(std::uint64_t) == 32, "32 bytes a line beside its own: header and index entry");
    const std::size_t needed = sizeof header + bytes.size();
    if (m_blocks.empty() || m_usedInLastBlock + needed > m_blocks.back().size) {
        const std::size_t size = std::max(blockSize, needed);
        if (m_blocks.size() == m_blocks.capacity())  // so the push cannot fail with a block mapped
            m_blocks.reserve(std::max<std::size_t>(16, 2 * m_blocks.size()));
        m_blocks.push_back({mapBlock(size), size});
        m_usedInLastBlock = 0;
    }
    char *record = m_blocks.back().data + m_usedInLastBlock;
    std::memcpy(record, &header, sizeof header);
    if (!bytes.empty())
        std::memcpy(record + sizeof header, bytes.data(), bytes.size());
    const std::uint64_t location = (std::uint64_t(m_blocks.size() - 1) << 32) | m_usedInLastBlock;
    // Headers are read with memcpy, so records need no alignment.
    m_usedInLastBlock += needed;
    return location;
}

void LogStore::append(const LogLine &line, int rows)
{
    Header header{line.timeMs, 0, 0, -1, rowsField(rows), std::uint8_t(line.kind), 0};
    std::string text;
    std::string_view bytes = line.bytes;
    if (line.kind == LogLineKind::Text) {
        text = line.text.toStdString();
        bytes = text;
    } else {
        header.peerAddress = packAddress(line.origin.peerAddress);
        header.position = line.origin.position;
    }
    header.length = std::uint32_t(bytes.size());
    m_index.push_back(store(header, bytes));
    if (header.rows == tallRows)
        m_tallRows[m_index.back()] = rows;
}

void LogStore::replace(qsizetype first, qsizetype count, const QStringList &texts, const std::vector<int> &rows)
{
    // A line whose text the edit leaves as it was (the one Enter was pressed
    // at the end or start of) stays the line it was, bytes and kind included.
    const auto unchanged = [&](qsizetype old, qsizetype i) {
        return old < first + count && textAt(old) == texts[i];
    };
    const bool keepFirst = count > 0 && !texts.isEmpty() && unchanged(first, 0);
    const bool keepLast = count > 0 && texts.size() > 1 && unchanged(first + count - 1, texts.size() - 1)
                       && (count > 1 || !keepFirst);
    Header kept{0, 0, 0, -1, 1, std::uint8_t(LogLineKind::Text), 1};
    if (first < size()) {
        kept = headerAt(first);
        kept.kind = std::uint8_t(LogLineKind::Text);
    }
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
        Header header = i == 0 ? kept : Header{0, 0, 0, -1, 1, std::uint8_t(LogLineKind::Text), 1};
        const std::string text = texts[i].toStdString();
        header.length = std::uint32_t(text.size());
        replacement.push_back(store(header, text));
    }
    const auto begin = m_index.begin() + std::ptrdiff_t(first);
    for (auto replaced = begin; replaced != begin + std::ptrdiff_t(count); ++replaced) {
        m_tallRows.erase(*replaced);
        if (std::find(replacement.begin(), replacement.end(), *replaced) == replacement.end())
            releaseIfAlone(*replaced);
    }
    m_index.erase(begin, begin + std::ptrdiff_t(count));
    m_index.insert(m_index.begin() + std::ptrdiff_t(first), replacement.begin(), replacement.end());
    for (qsizetype i = 0; i < texts.size(); ++i)
        setRowsAt(first + i, rows[std::size_t(i)]);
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
    ::munmap(block.data, block.size);
    block = {nullptr, 0};
}

void LogStore::freeBlocks()
{
    for (const Block &block : m_blocks) {
        if (block.data)
            ::munmap(block.data, block.size);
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
    ::malloc_trim(0);
}

std::size_t LogStore::memoryUsed() const
{
    std::size_t used = m_index.capacity() * sizeof(std::uint64_t);
    for (const Block &block : m_blocks)
        used += block.size;
    return used;
}
