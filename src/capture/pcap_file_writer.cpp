// SPDX-License-Identifier: GPL-3.0-or-later
#include "pcap_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace {
constexpr std::uint32_t magicMicroseconds = 0xa1b2c3d4u;
constexpr std::uint16_t versionMajor = 2;
constexpr std::uint16_t versionMinor = 4;
// What one write call is given at most: Windows' takes an unsigned int.
constexpr std::size_t largestWrite = std::size_t(1) << 30;

template <typename Field>
void append(std::string &out, Field value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);  // the writer's byte order, as libpcap writes
    out.append(bytes, sizeof bytes);
}
}  // namespace

PcapFileWriter::~PcapFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PcapFileWriter::start(int fd, std::uint32_t snapshotLength, std::uint32_t linkType)
{
    m_fd = fd;
    std::string header;
    append(header, magicMicroseconds);
    append(header, versionMajor);
    append(header, versionMinor);
    append(header, std::int32_t(0));   // the zone: times are UTC
    append(header, std::uint32_t(0));  // the times' accuracy, which no writer gives
    append(header, snapshotLength);
    append(header, linkType);
    std::size_t taken = 0;
    if (!writeAll(header, taken))
        return false;
    m_fileBytes = std::int64_t(header.size());
    return true;
}

void PcapFileWriter::add(std::int64_t timeUs, std::string_view packet)
{
    const auto size = std::uint32_t(packet.size());
    // 32-bit seconds, as the format has them (until 2106, read unsigned).
    append(m_pending, std::uint32_t(timeUs / 1000000));
    append(m_pending, std::uint32_t(timeUs % 1000000));
    append(m_pending, size);
    append(m_pending, size);
    m_pending.append(packet);
}

bool PcapFileWriter::flush()
{
    if (m_error != 0) {
        m_pending.clear();
        return false;  // cut back already
    }
    std::size_t taken = 0;
    if (!writeAll(m_pending, taken)) {
        // Nothing better can be done should the cut fail too: the failure
        // told is the write's.
        [[maybe_unused]] const int cut = ::ftruncate(m_fd, off_t(m_fileBytes + std::int64_t(wholeRecordsIn(taken))));
        m_pending.clear();
        return false;
    }
    m_fileBytes += std::int64_t(m_pending.size());
    m_pending.clear();
    return true;
}

bool PcapFileWriter::close()
{
    const int fd = std::exchange(m_fd, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        return refused(errno);
    return true;
}

// `taken` counts what the file took, up to a refusal.
bool PcapFileWriter::writeAll(std::string_view bytes, std::size_t &taken)
{
    while (taken < bytes.size()) {
        const std::size_t piece = std::min(bytes.size() - taken, largestWrite);
        const auto written = ::write(m_fd, bytes.data() + taken, static_cast<unsigned>(piece));
        if (written < 0 && errno == EINTR)
            continue;
        // A short write is no failure yet: the next one tells why.
        if (written <= 0)
            return refused(written < 0 ? errno : EIO);
        taken += std::size_t(written);
    }
    return true;
}

// How many of the pending bytes are whole records within the first `taken`.
std::size_t PcapFileWriter::wholeRecordsIn(std::size_t taken) const
{
    std::size_t whole = 0;
    while (whole + recordHeaderBytes <= taken) {
        std::uint32_t captured = 0;
        std::memcpy(&captured, m_pending.data() + whole + 8, sizeof captured);
        const std::size_t end = whole + recordHeaderBytes + captured;
        if (end > taken)
            break;
        whole = end;
    }
    return whole;
}

bool PcapFileWriter::refused(int error)
{
    m_error = error;
    return false;
}
