// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log line packed into bytes, as the store keeps it in its blocks and the
// recorder queues it for its writer: a fixed header (time, length, origin,
// rows on screen, kind, typed) and then the line's own bytes. Records need no
// alignment: headers are copied in and out.

#include "log_line.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace LineRecord {
inline constexpr std::size_t headerBytes = 24;

inline std::size_t size(const LogLine &line)
{
    return headerBytes + line.bytes.size();
}

// Writes the line's record, size(line) bytes, at `record`.
void write(char *record, const LogLine &line, std::uint16_t rows);
// Adds the line's record to the end of `records`.
void append(std::string &records, const LogLine &line);
// The line a record holds; its bytes are the record's.
LogLine read(const char *record);

// The view's row count kept in the header.
std::uint16_t rows(const char *record);
void setRows(char *record, std::uint16_t rows);
}  // namespace LineRecord
