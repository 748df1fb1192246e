// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A capture file's packets one at a time, for capture_file to take apart.
// On Linux libpcap reads them, any format it knows (capture_packets_libpcap.cpp);
// on Windows, which has no libpcap, cardsim's own reader of the classic
// pcap format does (capture_packets_classic.cpp: either byte order, micro-
// or nanosecond times; a pcapng file is refused with that reason).

#include <cstdint>
#include <memory>
#include <string>

namespace CapturePackets {

// The link types replay can take apart, whatever number a reader knows
// each by; Other is any other.
enum class Link { Raw, Ipv4, Ethernet, LinuxCooked, LinuxCooked2, Other };

struct Packet {
    std::int64_t seconds = 0;
    std::int64_t microseconds = 0;
    std::uint32_t captured = 0;           // the bytes the file holds of it
    std::uint32_t original = 0;           // the bytes it had
    const unsigned char *data = nullptr;  // until the next packet is read
};

class File {
public:
    virtual ~File() = default;
    virtual Link link() const = 0;
    // The link type's name where the reader knows one, else its number.
    virtual std::string linkName() const = 0;
    // The next packet; false at the end, or when the file is damaged, which
    // error() then says.
    virtual bool next(Packet &packet) = 0;
    virtual const std::string &error() const = 0;
};

// The file's packets; nullptr, with why in `error`, when it cannot be read
// as a capture at all.
std::unique_ptr<File> open(const std::string &path, std::string &error);
// The same through cardsim's own reader of the classic format, whatever
// the system: what open() is on Windows.
std::unique_ptr<File> openClassic(const std::string &path, std::string &error);

}  // namespace CapturePackets
