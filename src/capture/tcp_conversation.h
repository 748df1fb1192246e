// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One device connection told as TCP segments: the handshake, the bytes each
// side sent, and its end, with sequence and acknowledgement numbers that
// stay consistent from the first packet to the last.

#include "tcp_segment.h"

#include <array>
#include <cstdint>
#include <string_view>

// Where a conversation's packets go, each with its time in microseconds
// since the epoch.
class TcpPacketSink {
public:
    virtual void write(std::int64_t timeUs, const TcpSegment &segment, std::string_view payload) = 0;

protected:
    ~TcpPacketSink() = default;
};

class TcpConversation {
public:
    enum class Side { Device, Console };
    // Every segment advertises this window and no scaling.
    static constexpr std::uint16_t window = 65535;

    // deviceStart and consoleStart: each side's initial sequence number.
    TcpConversation(TcpEndpoint device, TcpEndpoint console, std::uint32_t deviceStart, std::uint32_t consoleStart);

    // SYN from the device, SYN-ACK from the console, ACK from the device.
    // Left out for a connection that was open before the capture began:
    // its first segment is then its first data.
    void open(std::int64_t timeUs, TcpPacketSink &sink);
    // The bytes as one PSH-ACK segment from that side (several, of at most
    // TcpPacket::largestPayload bytes each, for more). Neither side's
    // acknowledgements are otherwise seen, so a side that would fill the
    // other's window first gets a plain ACK from it, as a real receiver
    // would have sent.
    void data(std::int64_t timeUs, Side from, std::string_view bytes, TcpPacketSink &sink);
    // An orderly close that `first` began: its FIN-ACK and, when the device
    // began, the console's FIN-ACK at once (the console closes its end as
    // soon as it sees the device's); then the device's last ACK.
    void close(std::int64_t timeUs, Side first, TcpPacketSink &sink);
    // An RST-ACK from that side; nothing follows it.
    void reset(std::int64_t timeUs, Side from, TcpPacketSink &sink);

private:
    struct Direction {
        TcpEndpoint endpoint;
        std::uint32_t next;   // the sequence number of its next byte
        std::uint32_t acked;  // its bytes the other side acknowledged up to
        std::uint16_t identification = 1;
    };
    Direction &of(Side side) { return m_sides[std::size_t(side)]; }
    Direction &otherThan(Side side) { return m_sides[side == Side::Device ? 1 : 0]; }
    void send(std::int64_t timeUs, Side from, std::uint8_t flags, std::string_view payload, TcpPacketSink &sink);

    std::array<Direction, 2> m_sides;
};
