// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_record.h"

#include "ipv4_text.h"

#include <cstring>
#include <optional>

namespace {
// Packs a log line into a flat run of bytes and reads it back. Headers are copied with memcpy in
// both directions, so a record may start at any address. write needs a buffer already large
// enough, while append grows the string it is given. read returns a line whose bytes point into
// the record, so the record must outlive that line. Only bytes are stored, not text or fault: a
// line given as text alone has to be turned into bytes first.
struct Header {
    qint64 timeMs;
    std::uint32_t length;
    std::uint32_t peerAddress;  // network order; 0 for none
    std::int32_t position;
    std::uint16_t rows;
    std::uint8_t kind;
    std::uint8_t typed;
};
// 8 + 4 + 4 + 4 + 2 + 1 + 1 = 24: the members leave no padding, and size() can count on
// headerBytes.
static_assert(sizeof(Header) == LineRecord::headerBytes);

// The address's four bytes as they stand, first byte first; 0 for none.
std::uint32_t packAddress(const QString &dotted)
{
    const std::optional<IPv4Address> address = parseDottedDecimal(dotted);
    std::uint32_t packed = 0;
    if (address)
        std::memcpy(&packed, address->data(), sizeof packed);
    return packed;
}

QString unpackAddress(std::uint32_t packed)
{
    if (packed == 0)
        return {};
    IPv4Address address;
    std::memcpy(address.data(), &packed, sizeof packed);
    return dottedDecimal(address);
}

Header headerOf(const LogLine &line, std::uint16_t rows)
{
    return {line.timeMs,
            std::uint32_t(line.bytes.size()),
            packAddress(line.origin.peerAddress),
            line.origin.position,
            rows,
            std::uint8_t(line.kind),
            std::uint8_t(line.typed)};
}
}  // namespace

namespace LineRecord {

void write(char *record, const LogLine &line, std::uint16_t rows)
{
    const Header header = headerOf(line, rows);
    std::memcpy(record, &header, sizeof header);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!line.bytes.empty())
        std::memcpy(record + sizeof header, line.bytes.data(), line.bytes.size());
}

void append(std::string &records, const LogLine &line)
{
    const Header header = headerOf(line, 1);
    records.append(reinterpret_cast<const char *>(&header), sizeof header);
    records.append(line.bytes);
}

LogLine read(const char *record)
{
    Header header;
    std::memcpy(&header, record, sizeof header);
    LogLine line;
    line.kind = LogLineKind(header.kind);
    line.bytes = std::string_view(record + sizeof header, header.length);
    line.timeMs = header.timeMs;
    line.typed = header.typed != 0;
    // Position -1 with no address marks a line without an origin; a position of 0 or more is
    // enough to restore one.
    if (header.peerAddress != 0 || header.position >= 0)
        line.origin = {unpackAddress(header.peerAddress), header.position};
    return line;
}

std::uint16_t rows(const char *record)
{
    std::uint16_t value;
    // Copies the two bytes out of the header in place, without building a LogLine.
    std::memcpy(&value, record + offsetof(Header, rows), sizeof value);
    return value;
}

void setRows(char *record, std::uint16_t rows)
{
    std::memcpy(record + offsetof(Header, rows), &rows, sizeof rows);
}

}  // namespace LineRecord
