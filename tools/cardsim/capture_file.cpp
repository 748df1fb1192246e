// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <pcap/pcap.h>
#include <string_view>
#include <tuple>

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

// Where the IPv4 header starts in a packet of this link type, or nothing
// when the packet carries no IPv4.
std::optional<std::size_t> ipv4Offset(int linkType, const unsigned char *data, std::size_t length)
{
    auto ipv4At = [&](std::size_t typeOffset, std::size_t headerLength) -> std::optional<std::size_t> {
        if (length < headerLength || read16(data + typeOffset) != ethertypeIpv4)
            return std::nullopt;
        return headerLength;
    };
    switch (linkType) {
    case DLT_RAW:
    case DLT_IPV4: return 0;
    case DLT_EN10MB: return ipv4At(12, 14);
    case DLT_LINUX_SLL: return ipv4At(14, 16);
    case DLT_LINUX_SLL2: return ipv4At(0, 20);
    default: return std::nullopt;
    }
}

bool linkTypeKnown(int linkType)
{
    return linkType == DLT_RAW || linkType == DLT_IPV4 || linkType == DLT_EN10MB || linkType == DLT_LINUX_SLL
        || linkType == DLT_LINUX_SLL2;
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
std::optional<Segment> tcpSegment(int linkType, const pcap_pkthdr &header, const unsigned char *data,
                                  double firstSeconds)
{
    const std::size_t length = header.caplen;
    const auto ipStart = ipv4Offset(linkType, data, length);
    if (!ipStart)
        return std::nullopt;
    Segment segment;
    segment.seconds = double(header.ts.tv_sec) + double(header.ts.tv_usec) / 1e6 - firstSeconds;
    const std::size_t held = length - *ipStart;  // of the IPv4 packet
    if (held < 20) {
        if (header.len <= header.caplen)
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

// Why a capture cannot be replayed whole.
CaptureError notWhole(const std::string &path, const std::string &reason)
{
    return CaptureError("the capture " + path + " cannot be replayed whole: " + reason);
}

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
                throw notWhole(path, "packet " + std::to_string(packet) + " brings bytes from " + sender
                                         + " that belong before packet " + std::to_string(gap->packet)
                                         + ": its segments are out of order");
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
            throw notWhole(path, std::to_string(std::uint32_t(gap->to - gap->from)) + " bytes from " + sender
                                     + " are missing before packet " + std::to_string(gap->packet));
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

}  // namespace

Capture readCapture(const std::string &path, int consolePort)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    std::unique_ptr<pcap_t, void (*)(pcap_t *)> file(pcap_open_offline(path.c_str(), error), pcap_close);
    if (!file)
        throw CaptureError("cannot read the capture " + path + ": " + error);
    const int linkType = pcap_datalink(file.get());
    if (!linkTypeKnown(linkType)) {
        const char *name = pcap_datalink_val_to_name(linkType);
        throw CaptureError("the capture " + path + " has link type " + (name ? name : std::to_string(linkType))
                           + "; raw IPv4, Ethernet and Linux cooked captures can be replayed");
    }

    Capture capture;
    // By device address and port and the console's address.
    std::map<std::tuple<std::string, std::uint16_t, std::string>, OpenConnection> open;
    std::optional<double> firstSeconds;
    pcap_pkthdr *header = nullptr;
    const unsigned char *data = nullptr;
    std::size_t packet = 0;  // counted from 1, as Wireshark numbers them
    int result = 0;
    while ((result = pcap_next_ex(file.get(), &header, &data)) == 1) {
        ++packet;
        const double seconds = double(header->ts.tv_sec) + double(header->ts.tv_usec) / 1e6;
        if (!firstSeconds)
            firstSeconds = seconds;
        const auto segment = tcpSegment(linkType, *header, data, *firstSeconds);
        if (!segment)
            continue;
        const bool fromDevice = segment->destinationPort == consolePort;
        if (segment->portsKnown && !fromDevice && segment->sourcePort != consolePort)
            continue;
        if (!segment->whole)
            throw notWhole(path, "packet " + std::to_string(packet)
                                     + (header->caplen < header->len ? " holds " + std::to_string(header->caplen)
                                                                           + " of its " + std::to_string(header->len)
                                                                           + " bytes (the capture's snap length cut it)"
                                                                     : " is shorter than its IPv4 header says"));
        const auto key = fromDevice ? std::make_tuple(segment->source, segment->sourcePort, segment->destination)
                                    : std::make_tuple(segment->destination, segment->destinationPort, segment->source);
        auto found = open.find(key);
        const bool deviceSyn = fromDevice && (segment->flags & tcpSyn) && !(segment->flags & tcpAck);
        if (found != open.end() && deviceSyn && (found->second.deviceEnded || found->second.consoleEnded)) {
            found->second.requireWhole(path);
            open.erase(found);  // the same ports again: a new connection
            found = open.end();
        }
        if (found == open.end()) {
            if (segment->flags & tcpRst)
                continue;  // a refusal or the end of something not captured
            const std::size_t index = capture.connections.size();
            const std::string device = std::get<0>(key) + ':' + std::to_string(std::get<1>(key));
            capture.connections.push_back({device, {}, {}});
            capture.events.push_back({segment->seconds, index, CaptureEvent::Kind::Open, {}});
            OpenConnection connection{index, {}, {}};
            connection.fromDevice.sender = "the device " + device;
            connection.fromConsole.sender = "the console to " + device;
            found = open.emplace(key, std::move(connection)).first;
        }
        OpenConnection &connection = found->second;
        CapturedConnection &captured = capture.connections[connection.index];
        Direction &sender = fromDevice ? connection.fromDevice : connection.fromConsole;
        const std::string payload = sender.take(*segment, packet, path);
        if (segment->flags & tcpAck)
            (fromDevice ? connection.fromConsole : connection.fromDevice)
                .acknowledgedUpTo(segment->acknowledgement, packet);
        if (!payload.empty()) {
            if (fromDevice) {
                capture.events.push_back(
                    {segment->seconds, connection.index, CaptureEvent::Kind::DeviceBytes, payload});
            } else {
                captured.consoleSegmentStarts.push_back(captured.console.size());
                captured.console += payload;
                capture.events.push_back(
                    {segment->seconds, connection.index, CaptureEvent::Kind::ConsoleBytes, payload});
            }
        }
        const bool ends = segment->flags & (tcpFin | tcpRst);
        if (fromDevice && ends && !connection.deviceEnded) {
            connection.deviceEnded = true;
            capture.events.push_back(
                {segment->seconds,
                 connection.index,
                 (segment->flags & tcpRst) ? CaptureEvent::Kind::DeviceReset : CaptureEvent::Kind::DeviceClose,
                 {}});
        }
        if (!fromDevice && ends)
            connection.consoleEnded = true;
        if (segment->flags & tcpRst)
            connection.deviceEnded = connection.consoleEnded = true;
    }
    if (result == PCAP_ERROR)
        throw CaptureError("cannot read the capture " + path + ": " + pcap_geterr(file.get()));
    for (const auto &[key, connection] : open)
        connection.requireWhole(path);
    return capture;
}
