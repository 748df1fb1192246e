// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A capture file in the classic pcap format, the one libpcap writes and
// Wireshark, tshark and libpcap read: a 24-byte file header, then each
// packet after a 16-byte record header. Every field is in the writer's own
// byte order, which the magic number tells a reader.
//   file header    magic a1b2c3d4 (microsecond times), version 2.4,
//                  zone 0, accuracy 0, snapshot length, link type
//   record header  seconds, microseconds, captured length, original
//                  length (32 bits each)
// Written through the descriptor's own calls, not a stream: after a write
// the disk refused halfway, the writer knows how much of each packet it
// took, and nothing buffered is written later.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class PcapFileWriter {
public:
    // LINKTYPE_RAW: each packet is an IPv4 (or IPv6) packet, no link header.
    static constexpr std::uint32_t linkTypeRaw = 101;
    static constexpr std::size_t fileHeaderBytes = 24;
    static constexpr std::size_t recordHeaderBytes = 16;

    PcapFileWriter() = default;
    // Closes the file, if close() did not.
    ~PcapFileWriter();
    PcapFileWriter(const PcapFileWriter &) = delete;
    PcapFileWriter &operator=(const PcapFileWriter &) = delete;

    // Takes `fd` over (an empty file, open for writing) and writes the file
    // header at once: a file that cannot take even that is refused here.
    bool start(int fd, std::uint32_t snapshotLength, std::uint32_t linkType);
    // A packet for the next flush, whole: its captured and original length
    // are its size.
    void add(std::int64_t timeUs, std::string_view packet);
    // Writes the packets added since the last flush. When the system refuses
    // part of the way (a full disk), the file is cut back to the last whole
    // packet it took, which readers would otherwise call a damaged file; no
    // more is written after that.
    bool flush();
    // Closes the file; false when the system refused the close.
    bool close();

    // The system's reason (an errno value) for the last refusal.
    int error() const { return m_error; }

private:
    bool writeAll(std::string_view bytes, std::size_t &taken);
    std::size_t wholeRecordsIn(std::size_t taken) const;
    bool refused(int error);

    int m_fd = -1;
    std::string m_pending;         // record headers and packets not yet written
    std::int64_t m_fileBytes = 0;  // what the file holds, whole packets only
    int m_error = 0;
};
