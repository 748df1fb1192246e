// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One TCP segment in an IPv4 packet, as bytes: the headers a capture shows
// for what the console read or sent. No options, no fragments.

#include <cstdint>
#include <string>
#include <string_view>

struct TcpEndpoint {
    std::uint32_t address = 0;  // IPv4, host order (127.0.0.1 is 0x7F000001)
    std::uint16_t port = 0;
    friend bool operator==(const TcpEndpoint &, const TcpEndpoint &) = default;
};

namespace TcpFlags {
inline constexpr std::uint8_t fin = 0x01;
inline constexpr std::uint8_t syn = 0x02;
inline constexpr std::uint8_t rst = 0x04;
inline constexpr std::uint8_t psh = 0x08;
inline constexpr std::uint8_t ack = 0x10;
}  // namespace TcpFlags

struct TcpSegment {
    TcpEndpoint source;
    TcpEndpoint destination;
    std::uint32_t sequence = 0;
    std::uint32_t acknowledgement = 0;
    std::uint8_t flags = 0;
    std::uint16_t window = 0;
    std::uint16_t identification = 0;  // the IPv4 header's
};

namespace TcpPacket {
inline constexpr std::size_t ipv4HeaderBytes = 20;
inline constexpr std::size_t tcpHeaderBytes = 20;
inline constexpr std::size_t headerBytes = ipv4HeaderBytes + tcpHeaderBytes;
// An IPv4 packet's total length is 16 bits wide.
inline constexpr std::size_t largestPayload = 65535 - headerBytes;  // 65,495

// The Internet checksum (RFC 1071) of the bytes, continuing from `sum` (the
// one's complement sum of earlier bytes, not yet folded): the one's
// complement of the one's complement sum of their 16-bit big-endian words,
// an odd last byte padded with zero.
std::uint16_t internetChecksum(std::string_view bytes, std::uint32_t sum = 0);

// Appends the packet with both checksums left zero, so that a caller on a
// busy path can leave them to completeChecksums() elsewhere. The payload
// must not exceed largestPayload.
void appendUnchecked(std::string &out, const TcpSegment &segment, std::string_view payload);
// Fills in the IPv4 header checksum and the TCP checksum (over the
// pseudo-header, the TCP header and the payload) of a packet appendUnchecked
// made.
void completeChecksums(char *packet, std::size_t size);

// Both in one.
std::string build(const TcpSegment &segment, std::string_view payload);
}  // namespace TcpPacket
