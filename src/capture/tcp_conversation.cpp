// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcp_conversation.h"

// Turns opens, data, closes and resets into TCP segments handed to the caller's sink. Each of
// these goes through send, which numbers a segment from the sender's Direction and acknowledges
// from the receiver's, so calls must come in the order the events happened. Each start number
// fills both next and acked, so nothing is in flight at first.
TcpConversation::TcpConversation(TcpEndpoint device, TcpEndpoint console, std::uint32_t deviceStart,
                                 std::uint32_t consoleStart)
    : m_sides{Direction{device, deviceStart, deviceStart}, Direction{console, consoleStart, consoleStart}}
{
}

void TcpConversation::send(std::int64_t timeUs, Side from, std::uint8_t flags, std::string_view payload,
                           TcpPacketSink &sink)
{
    Direction &sender = of(from);
    Direction &receiver = otherThan(from);
    TcpSegment segment;
    segment.source = sender.endpoint;
    segment.destination = receiver.endpoint;
    segment.sequence = sender.next;
    segment.flags = flags;
    segment.window = window;
    segment.identification = sender.identification++;
    // The ACK names the receiver's next byte, so it covers all that side has sent; storing it in
    // acked empties that side's in-flight count.
    if (flags & TcpFlags::ack) {
        segment.acknowledgement = receiver.next;
        receiver.acked = receiver.next;
    }
    sink.write(timeUs, segment, payload);
    // SYN and FIN take a sequence number each, as a byte does.
    sender.next += std::uint32_t(payload.size()) + ((flags & (TcpFlags::syn | TcpFlags::fin)) ? 1 : 0);
}

void TcpConversation::open(std::int64_t timeUs, TcpPacketSink &sink)
{
    // The SYN moves next on by one: with a deviceStart of 100, the SYN-ACK acknowledges 101.
    send(timeUs, Side::Device, TcpFlags::syn, {}, sink);
    send(timeUs, Side::Console, TcpFlags::syn | TcpFlags::ack, {}, sink);
    send(timeUs, Side::Device, TcpFlags::ack, {}, sink);
}

void TcpConversation::data(std::int64_t timeUs, Side from, std::string_view bytes, TcpPacketSink &sink)
{
    const Side receiver = from == Side::Device ? Side::Console : Side::Device;
    while (!bytes.empty()) {
        const std::string_view piece = bytes.substr(0, TcpPacket::largestPayload);
        bytes.remove_prefix(piece.size());
        // Unacknowledged bytes that would reach the window: a capture tool
        // would take the sender to be blocked on a full window.
        const Direction &sender = of(from);
        // Unsigned subtraction keeps the in-flight count right when next wraps past 2^32. With
        // 65000 bytes in flight, a 535-byte piece reaches 65535, so the ACK goes first and brings
        // the count to 0.
        if (sender.next - sender.acked + std::uint32_t(piece.size()) >= window)
            send(timeUs, receiver, TcpFlags::ack, {}, sink);
        send(timeUs, from, TcpFlags::psh | TcpFlags::ack, piece, sink);
    }
}

void TcpConversation::close(std::int64_t timeUs, Side first, TcpPacketSink &sink)
{
    send(timeUs, first, TcpFlags::fin | TcpFlags::ack, {}, sink);
    if (first == Side::Device)
        send(timeUs, Side::Console, TcpFlags::fin | TcpFlags::ack, {}, sink);
    // Sent last so that it also acknowledges the console's FIN.
    send(timeUs, Side::Device, TcpFlags::ack, {}, sink);
}

void TcpConversation::reset(std::int64_t timeUs, Side from, TcpPacketSink &sink)
{
    send(timeUs, from, TcpFlags::rst | TcpFlags::ack, {}, sink);
}
