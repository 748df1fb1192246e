// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture_file.h"

#include "capture_packets.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

std::uint16_t read16(const unsigned char *p)
{
    return std::uint16_t(p[0] << 8 | p[1]);
}
std::uint32_t read32(const unsigned char *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::string ipv4Text(const unsigned char *p)
{
    return std::to_string(p[0]) + '.' + std::to_string(p[1]) + '.' + std::to_string(p[2]) + '.' + std::to_string(p[3]);
}

constexpr std::uint16_t ethertypeIpv4 = 0x0800;
constexpr std::uint8_t tcpProtocol = 6;
constexpr std::uint8_t tcpFin = 0x01, tcpSyn = 0x02, tcpRst = 0x04, tcpAck = 0x10;

// Every way a capture is refused: %1 is the file.
namespace Refused {
constexpr RefusalText unreadable{"capture_unreadable", "cannot read the capture %1: %2"};
constexpr RefusalText linkType{
    "capture_link_type",
    "the capture %1 has link type %2; raw IPv4, Ethernet and Linux cooked captures can be replayed"};
constexpr RefusalText outOfOrder{"capture_out_of_order",
                                 "the capture %1 cannot be replayed whole: packet %2 brings bytes from %3 that belong "
                                 "before packet %4: its segments are out of order"};
constexpr RefusalText bytesMissing{
    "capture_bytes_missing", "the capture %1 cannot be replayed whole: %2 bytes from %3 are missing before packet %4"};
constexpr RefusalText snapLength{"capture_snap_length",
                                 "the capture %1 cannot be replayed whole: packet %2 holds %3 of its %4 bytes (the "
                                 "capture's snap length cut it)"};
constexpr RefusalText shortPacket{
    "capture_short_packet", "the capture %1 cannot be replayed whole: packet %2 is shorter than its IPv4 header says"};
}  // namespace Refused

CaptureError refused(const RefusalText &text, std::vector<std::string> arguments)
{
    return CaptureError(Refusal{&text, std::move(arguments)});
}

// The link types replayed: where the IPv4 header starts, after a link
// header whose type field must say IPv4 (none: the packet is IPv4 itself).
struct LinkType {
    CapturePackets::Link link;
    std::size_t typeOffset = 0;
    std::size_t headerLength = 0;
};

using CapturePackets::Link;
constexpr LinkType linkTypes[] = {
    {Link::Raw}, {Link::Ipv4}, {Link::Ethernet, 12, 14}, {Link::LinuxCooked, 14, 16}, {Link::LinuxCooked2, 0, 20},
};

const LinkType *linkTypeOf(Link link)
{
    const auto found = std::ranges::find(linkTypes, link, &LinkType::link);
    return found == std::end(linkTypes) ? nullptr : &*found;
}

// Where the IPv4 header starts in a packet of this link type, or nothing
// when the packet carries no IPv4.
std::optional<std::size_t> ipv4Offset(const LinkType &link, const unsigned char *data, std::size_t length)
{
    if (link.headerLength == 0)
        return 0;
    if (length < link.headerLength || read16(data + link.typeOffset) != ethertypeIpv4)
        return std::nullopt;
    return link.headerLength;
}

struct Segment {
    double seconds = 0;
    std::string source, destination;  // "a.b.c.d"
    std::uint16_t sourcePort = 0, destinationPort = 0;
    std::uint32_t sequence = 0, acknowledgement = 0;
    std::uint8_t flags = 0;
    std::string payload;
    // False for a TCP packet the capture holds only in part (its snap length
    // cut it); then only what it still holds is filled in, and the ports
    // only when portsKnown.
    bool whole = true;
    bool portsKnown = true;
};

// The TCP segment a packet carries, or nothing when it carries none (not
// IPv4, not TCP, a fragment, or headers that do not hold together).
std::optional<Segment> tcpSegment(const LinkType &link, const CapturePackets::Packet &packet, double firstSeconds)
{
    const unsigned char *data = packet.data;
    const std::size_t length = packet.captured;
    const auto ipStart = ipv4Offset(link, data, length);
    if (!ipStart)
        return std::nullopt;
    Segment segment;
    segment.seconds = double(packet.seconds) + double(packet.microseconds) / 1e6 - firstSeconds;
    const std::size_t held = length - *ipStart;  // of the IPv4 packet
    if (held < 20) {
        if (packet.original <= packet.captured)
            return std::nullopt;
        segment.whole = segment.portsKnown = false;  // which packet it was, nobody can tell
        return segment;
    }
    const unsigned char *ip = data + *ipStart;
    const std::size_t ipHeader = std::size_t(ip[0] & 0x0F) * 4;
    const std::size_t ipTotal = read16(ip + 2);
    const bool fragment = (read16(ip + 6) & 0x3FFF) != 0;
    if ((ip[0] >> 4) != 4 || ip[9] != tcpProtocol || fragment || ipHeader < 20 || ipTotal < ipHeader + 20)
        return std::nullopt;
    segment.source = ipv4Text(ip + 12);
    segment.destination = ipv4Text(ip + 16);
    const unsigned char *tcp = ip + ipHeader;
    if (held < ipHeader + 4) {
        segment.whole = segment.portsKnown = false;
        return segment;
    }
    segment.sourcePort = read16(tcp);
    segment.destinationPort = read16(tcp + 2);
    if (held < ipTotal) {
        segment.whole = false;
        return segment;
    }
    const std::size_t tcpHeader = std::size_t(tcp[12] >> 4) * 4;
    if (tcpHeader < 20 || ipHeader + tcpHeader > ipTotal)
        return std::nullopt;
    segment.sequence = read32(tcp + 4);
    segment.acknowledgement = read32(tcp + 8);
    segment.flags = tcp[13];
    segment.payload.assign(reinterpret_cast<const char *>(tcp + tcpHeader), ipTotal - ipHeader - tcpHeader);
    return segment;
}

// A stretch of one side's stream that the capture does not hold: sequence
// numbers from `from` up to `to`, first noticed in packet `packet`.
struct StreamGap {
    std::uint32_t from = 0, to = 0;
    std::size_t packet = 0;
};

// One direction of a connection: the next sequence number expected, so a
// retransmission adds nothing and an overlap only its new bytes. A segment
// that starts beyond it leaves a gap: bytes that either come later (the
// segments are out of order) or never (they are missing); either way the
// replay could not send what the device sent.
struct Direction {
    std::string sender;  // "the device 10.0.0.2:40001", for messages
    bool started = false;
    std::uint32_t next = 0;
    std::optional<StreamGap> gap;

    std::string take(const Segment &segment, std::size_t packet, const std::string &path)
    {
        std::uint32_t sequence = segment.sequence;
        std::string payload = segment.payload;
        if (gap && !payload.empty()) {
            const auto start = std::int64_t(std::int32_t(sequence - gap->from));
            const auto gapLength = std::int64_t(std::uint32_t(gap->to - gap->from));
            if (start < gapLength && start + std::int64_t(payload.size()) > 0)
                throw refused(Refused::outOfOrder, {path, std::to_string(packet), sender, std::to_string(gap->packet)});
        }
        if ((segment.flags & tcpRst) && payload.empty())
            return {};  // its sequence number says nothing of the stream
        if (segment.flags & tcpSyn) {
            started = true;
            next = sequence + 1;
            return {};
        }
        if (!started) {
            started = true;
            next = sequence;
        }
        const auto behind = std::int32_t(next - sequence);
        if (behind < 0 && !gap)
            gap = StreamGap{next, sequence, packet};
        if (behind > 0) {
            if (std::size_t(behind) >= payload.size())
                payload.clear();
            else
                payload.erase(0, std::size_t(behind));
            sequence = next;
        }
        next = sequence + std::uint32_t(payload.size()) + ((segment.flags & tcpFin) ? 1 : 0);
        return payload;
    }

    // The other side acknowledged this side's stream up to `acknowledged`
    // in packet `packet`: what it acknowledged and the capture never showed
    // is a gap too.
    void acknowledgedUpTo(std::uint32_t acknowledged, std::size_t packet)
    {
        if (started && !gap && std::int32_t(acknowledged - next) > 0)
            gap = StreamGap{next, acknowledged, packet};
    }

    void requireWhole(const std::string &path) const
    {
        if (gap)
            throw refused(Refused::bytesMissing, {path, std::to_string(std::uint32_t(gap->to - gap->from)), sender,
                                                  std::to_string(gap->packet)});
    }
};

struct OpenConnection {
    std::size_t index;
    Direction fromDevice, fromConsole;
    bool deviceEnded = false, consoleEnded = false;

    void requireWhole(const std::string &path) const
    {
        fromDevice.requireWhole(path);
        fromConsole.requireWhole(path);
    }
};

// The connections of a capture and what was said on them, taken packet by
// packet.
class CaptureReader {
public:
    CaptureReader(std::string path, int consolePort) : m_path(std::move(path)), m_consolePort(consolePort) {}

    void take(const CapturePackets::Packet &captured, const Segment &segment, std::size_t packet)
    {
        const bool fromDevice = segment.destinationPort == m_consolePort;
        if (segment.portsKnown && !fromDevice && segment.sourcePort != m_consolePort)
            return;  // another conversation
        if (!segment.whole)
            throw captured.captured < captured.original
                ? refused(Refused::snapLength, {m_path, std::to_string(packet), std::to_string(captured.captured),
                                                std::to_string(captured.original)})
                : refused(Refused::shortPacket, {m_path, std::to_string(packet)});
        OpenConnection *connection = connectionFor(segment, fromDevice);
        if (!connection)
            return;
        Direction &sender = fromDevice ? connection->fromDevice : connection->fromConsole;
        const std::string payload = sender.take(segment, packet, m_path);
        if (segment.flags & tcpAck)
            (fromDevice ? connection->fromConsole : connection->fromDevice)
                .acknowledgedUpTo(segment.acknowledgement, packet);
        if (!payload.empty())
            recordPayload(*connection, segment.seconds, fromDevice, payload);
        recordEnd(*connection, segment, fromDevice);
    }

    Capture finish()
    {
        for (const auto &[key, connection] : m_open)
            connection.requireWhole(m_path);
        return std::move(m_capture);
    }

private:
    // By device address and port and the console's address.
    using Key = std::tuple<std::string, std::uint16_t, std::string>;

    // The connection the segment belongs to: a new one for a device's SYN
    // on ports a finished connection used; none for a reset of something
    // the capture did not see begin.
    OpenConnection *connectionFor(const Segment &segment, bool fromDevice)
    {
        const Key key = fromDevice ? Key(segment.source, segment.sourcePort, segment.destination)
                                   : Key(segment.destination, segment.destinationPort, segment.source);
        auto found = m_open.find(key);
        const bool deviceSyn = fromDevice && (segment.flags & tcpSyn) && !(segment.flags & tcpAck);
        if (found != m_open.end() && deviceSyn && (found->second.deviceEnded || found->second.consoleEnded)) {
            found->second.requireWhole(m_path);
            m_open.erase(found);  // the same ports again: a new connection
            found = m_open.end();
        }
        if (found != m_open.end())
            return &found->second;
        if (segment.flags & tcpRst)
            return nullptr;  // a refusal or the end of something not captured
        return &open(key, segment.seconds);
    }

    OpenConnection &open(const Key &key, double seconds)
    {
        const std::size_t index = m_capture.connections.size();
        const std::string device = std::get<0>(key) + ':' + std::to_string(std::get<1>(key));
        m_capture.connections.push_back({device, {}, {}});
        m_capture.events.push_back({seconds, index, CaptureEvent::Kind::Open, {}});
        OpenConnection connection{index, {}, {}};
        connection.fromDevice.sender = "the device " + device;
        connection.fromConsole.sender = "the console to " + device;
        return m_open.emplace(key, std::move(connection)).first->second;
    }

    void recordPayload(const OpenConnection &connection, double seconds, bool fromDevice, const std::string &payload)
    {
        if (!fromDevice) {
            CapturedConnection &captured = m_capture.connections[connection.index];
            captured.consoleSegmentStarts.push_back(captured.console.size());
            captured.console += payload;
        }
        const auto kind = fromDevice ? CaptureEvent::Kind::DeviceBytes : CaptureEvent::Kind::ConsoleBytes;
        m_capture.events.push_back({seconds, connection.index, kind, payload});
    }

    // A FIN or RST: the device's first is an event of the replay.
    void recordEnd(OpenConnection &connection, const Segment &segment, bool fromDevice)
    {
        const bool reset = segment.flags & tcpRst;
        const bool ends = reset || (segment.flags & tcpFin);
        if (fromDevice && ends && !connection.deviceEnded) {
            connection.deviceEnded = true;
            const auto kind = reset ? CaptureEvent::Kind::DeviceReset : CaptureEvent::Kind::DeviceClose;
            m_capture.events.push_back({segment.seconds, connection.index, kind, {}});
        }
        if (!fromDevice && ends)
            connection.consoleEnded = true;
        if (reset)
            connection.deviceEnded = connection.consoleEnded = true;
    }

    std::string m_path;
    int m_consolePort;
    Capture m_capture;
    std::map<Key, OpenConnection> m_open;
};

// The file open, of a link type that can be replayed.
std::pair<std::unique_ptr<CapturePackets::File>, const LinkType *> openCapture(const std::string &path)
{
    std::string error;
    std::unique_ptr<CapturePackets::File> file = CapturePackets::open(path, error);
    if (!file)
        throw refused(Refused::unreadable, {path, error});
    const LinkType *link = linkTypeOf(file->link());
    if (!link)
        throw refused(Refused::linkType, {path, file->linkName()});
    return {std::move(file), link};
}

}  // namespace

Capture readCapture(const std::string &path, int consolePort)
{
    auto [file, link] = openCapture(path);
    CaptureReader reader(path, consolePort);
    std::optional<double> firstSeconds;
    CapturePackets::Packet captured;
    std::size_t packet = 0;  // counted from 1, as Wireshark numbers them
    while (file->next(captured)) {
        ++packet;
        if (!firstSeconds)
            firstSeconds = double(captured.seconds) + double(captured.microseconds) / 1e6;
        if (const auto segment = tcpSegment(*link, captured, *firstSeconds))
            reader.take(captured, *segment, packet);
    }
    if (!file->error().empty())
        throw refused(Refused::unreadable, {path, file->error()});
    return reader.finish();
}
