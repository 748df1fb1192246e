// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcp_segment.h"

#include <cassert>

namespace {
// Network byte order on any host: 0x4000 is stored as 0x40, then 0x00. The caller must have two
// writable bytes at the pointer.
void put16(char *at, std::uint16_t value)
{
    at[0] = char(value >> 8);
    at[1] = char(value & 0xFF);
}

void put32(char *at, std::uint32_t value)
{
    put16(at, std::uint16_t(value >> 16));
    put16(at + 2, std::uint16_t(value & 0xFFFF));
}

// Returns the sum folded to 16 bits but not complemented, so a caller can add more words to it and
// pass it on as a starting sum.
std::uint32_t sumWords(std::string_view bytes, std::uint32_t sum)
{
    // Plain char may be signed; read that way, a byte of 0x80 or more would be sign-extended and
    // spoil the sum.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t at = 0;
    // 64-bit partial sums need no fold until the end, even for the largest
    // packet.
    std::uint64_t wide = sum;
    for (; at + 1 < bytes.size(); at += 2)
        wide += std::uint32_t(data[at]) << 8 | data[at + 1];
    // An odd last byte is the high half of its word: a final 0x41 counts as 0x4100.
    if (at < bytes.size())
        wide += std::uint32_t(data[at]) << 8;
    // Adding the carry can carry again, hence a loop: 0x1FFFF becomes 0x10000, then 1.
    while (wide >> 16)
        wide = (wide & 0xFFFF) + (wide >> 16);
    return std::uint32_t(wide);
}

constexpr std::uint8_t ipv4VersionAndLength = 0x45;  // version 4, five 32-bit words
constexpr std::uint16_t dontFragment = 0x4000;
constexpr std::uint8_t timeToLive = 64;
constexpr std::uint8_t protocolTcp = 6;
constexpr std::uint8_t tcpDataOffset = 5 << 4;  // five 32-bit words, no options
}  // namespace

std::uint16_t TcpPacket::internetChecksum(std::string_view bytes, std::uint32_t sum)
{
    return std::uint16_t(~sumWords(bytes, sum) & 0xFFFF);
}

void TcpPacket::appendUnchecked(std::string &out, const TcpSegment &segment, std::string_view payload)
{
    assert(payload.size() <= largestPayload);
    const std::size_t start = out.size();
    out.resize(start + headerBytes);
    // Taken after the resize, which may move the buffer. Offsets count from the old end because
    // the string may already hold earlier packets.
    char *ip = out.data() + start;
    ip[0] = char(ipv4VersionAndLength);
    ip[1] = 0;
    put16(ip + 2, std::uint16_t(headerBytes + payload.size()));
    put16(ip + 4, segment.identification);
    put16(ip + 6, dontFragment);
    ip[8] = char(timeToLive);
    ip[9] = char(protocolTcp);
    put16(ip + 10, 0);
    put32(ip + 12, segment.source.address);
    put32(ip + 16, segment.destination.address);
    char *tcp = ip + ipv4HeaderBytes;
    put16(tcp, segment.source.port);
    put16(tcp + 2, segment.destination.port);
    put32(tcp + 4, segment.sequence);
    put32(tcp + 8, segment.acknowledgement);
    tcp[12] = char(tcpDataOffset);
    tcp[13] = char(segment.flags);
    put16(tcp + 14, segment.window);
    put16(tcp + 16, 0);  // checksum
    put16(tcp + 18, 0);  // urgent pointer
    out.append(payload);
}

// Takes exactly one packet, with both checksum fields still zero because the sums cover them. Over
// an already completed header the sum would be 0xFFFF, and its complement would overwrite the good
// checksum with 0.
void TcpPacket::completeChecksums(char *packet, std::size_t size)
{
    assert(size >= headerBytes);
    put16(packet + 10, internetChecksum({packet, ipv4HeaderBytes}));
    // The pseudo-header: both addresses, zero, the protocol, the TCP length.
    const std::size_t tcpLength = size - ipv4HeaderBytes;
    // No fold is needed here: for the largest packet the total is at most 65,535 + 6 + 65,515 =
    // 131,056, and internetChecksum folds it with the rest.
    std::uint32_t pseudo = sumWords({packet + 12, 8}, 0);
    pseudo += protocolTcp;
    pseudo += std::uint32_t(tcpLength);
    put16(packet + ipv4HeaderBytes + 16, internetChecksum({packet + ipv4HeaderBytes, tcpLength}, pseudo));
}

std::string TcpPacket::build(const TcpSegment &segment, std::string_view payload)
{
    std::string packet;
    appendUnchecked(packet, segment, payload);
    completeChecksums(packet.data(), packet.size());
    return packet;
}
