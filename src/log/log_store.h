#pragma once
// The lines of one log, append-only, in large blocks: a frame line keeps its
// raw bytes and its kind and becomes hex text only when it is shown; other
// lines keep their text (UTF-8). Each line costs 32 bytes beside its own
// bytes: a 24-byte header in the block and an 8-byte index entry. The few
// lines taller than 65,534 rows keep their row count in a side table.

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

    struct Line {
        LogLineKind kind = LogLineKind::Text;
        std::string_view bytes;  // frame bytes, or the text as UTF-8
        qint64 timeMs = 0;       // when the console appended it
        LineOrigin origin;       // frame lines
        bool typed = false;      // made by the operator: no time, no origin

        // The line as the log shows it.
        QString text() const;
    };

    qsizetype size() const { return qsizetype(m_index.size()); }
    Line at(qsizetype line) const;
    QString textAt(qsizetype line) const { return at(line).text(); }
    int rowsAt(qsizetype line) const;
    void setRowsAt(qsizetype line, int rows);

    void append(const LogLine &line, int rows);
    // An operator's edit: lines [first, first + count) become `texts`. The
    // first keeps the time and origin it had; the others are typed lines.
    void replace(qsizetype first, qsizetype count, const QStringList &texts, const std::vector<int> &rows);
    // Empties the log and gives its memory back.
    void clear();

    // Bytes held for the lines, blocks and index together.
    std::size_t memoryUsed() const;

private:
    struct Header;
    std::uint64_t store(const Header &header, std::string_view bytes);
    Header headerAt(qsizetype line) const;
    const char *recordAt(std::uint64_t location) const;

    struct Block {
        char *data;
        std::size_t size;
    };
    void releaseIfAlone(std::uint64_t location);
    void freeBlocks();

    std::vector<Block> m_blocks;
    std::size_t m_usedInLastBlock = 0;
    std::vector<std::uint64_t> m_index;  // block << 32 | offset of each line's record
    std::unordered_map<std::uint64_t, int> m_tallRows;  // by record location
};
