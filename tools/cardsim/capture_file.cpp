#include "capture_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <pcap/pcap.h>
#include <string_view>
#include <tuple>

namespace {

std::uint16_t read16(const unsigned char *p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::uint32_t read32(const unsigned char *p) { return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]; }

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
    double seconds;
    std::string source, destination;  // "a.b.c.d"
    std::uint16_t sourcePort, destinationPort;
    std::uint32_t sequence;
    std::uint8_t flags;
    std::string payload;
};

std::optional<Segment> tcpSegment(int linkType, const pcap_pkthdr &header, const unsigned char *data, double firstSeconds)
{
    const std::size_t length = header.caplen;
    const auto ipStart = ipv4Offset(linkType, data, length);
    if (!ipStart || length < *ipStart + 20)
        return std::nullopt;
    const unsigned char *ip = data + *ipStart;
    const std::size_t ipHeader = std::size_t(ip[0] & 0x0F) * 4;
    const std::size_t ipTotal = read16(ip + 2);
    const bool fragment = (read16(ip + 6) & 0x3FFF) != 0;
    if ((ip[0] >> 4) != 4 || ip[9] != tcpProtocol || fragment || ipHeader < 20 || ipTotal < ipHeader + 20
        || *ipStart + ipTotal > length)
        return std::nullopt;
    const unsigned char *tcp = ip + ipHeader;
    const std::size_t tcpHeader = std::size_t(tcp[12] >> 4) * 4;
    if (tcpHeader < 20 || ipHeader + tcpHeader > ipTotal)
        return std::nullopt;
    const double seconds = double(header.ts.tv_sec) + double(header.ts.tv_usec) / 1e6;
    return Segment{seconds - firstSeconds,
                   ipv4Text(ip + 12),
                   ipv4Text(ip + 16),
                   read16(tcp),
                   read16(tcp + 2),
                   read32(tcp + 4),
                   tcp[13],
                   std::string(reinterpret_cast<const char *>(tcp + tcpHeader), ipTotal - ipHeader - tcpHeader)};
}

// One direction of a connection: the next sequence number expected, so a
// retransmission adds nothing and an overlap only its new bytes.
struct Direction {
    bool started = false;
    std::uint32_t next = 0;

    std::string take(const Segment &segment)
    {
        std::uint32_t sequence = segment.sequence;
        if (segment.flags & tcpSyn) {
            started = true;
            next = sequence + 1;
            return {};
        }
        std::string payload = segment.payload;
        if (!started) {
            started = true;
            next = sequence;
        }
        const auto behind = std::int32_t(next - sequence);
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
};

struct OpenConnection {
    std::size_t index;
    Direction fromDevice, fromConsole;
    bool deviceEnded = false, consoleEnded = false;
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
    int result = 0;
    while ((result = pcap_next_ex(file.get(), &header, &data)) == 1) {
        const double seconds = double(header->ts.tv_sec) + double(header->ts.tv_usec) / 1e6;
        if (!firstSeconds)
            firstSeconds = seconds;
        const auto segment = tcpSegment(linkType, *header, data, *firstSeconds);
        if (!segment)
            continue;
        const bool fromDevice = segment->destinationPort == consolePort;
        if (!fromDevice && segment->sourcePort != consolePort)
            continue;
        const auto key = fromDevice ? std::make_tuple(segment->source, segment->sourcePort, segment->destination)
                                    : std::make_tuple(segment->destination, segment->destinationPort, segment->source);
        auto found = open.find(key);
        const bool deviceSyn = fromDevice && (segment->flags & tcpSyn) && !(segment->flags & tcpAck);
        if (found != open.end() && deviceSyn && (found->second.deviceEnded || found->second.consoleEnded)) {
            open.erase(found);  // the same ports again: a new connection
            found = open.end();
        }
        if (found == open.end()) {
            if (segment->flags & tcpRst)
                continue;  // a refusal or the end of something not captured
            const std::size_t index = capture.connections.size();
            capture.connections.push_back(
                {std::get<0>(key) + ':' + std::to_string(std::get<1>(key)), {}, {}});
            capture.events.push_back({segment->seconds, index, CaptureEvent::Kind::Open, {}});
            found = open.emplace(key, OpenConnection{index, {}, {}}).first;
        }
        OpenConnection &connection = found->second;
        CapturedConnection &captured = capture.connections[connection.index];
        const std::string payload = (fromDevice ? connection.fromDevice : connection.fromConsole).take(*segment);
        if (!payload.empty()) {
            if (fromDevice) {
                capture.events.push_back({segment->seconds, connection.index, CaptureEvent::Kind::DeviceBytes, payload});
            } else {
                captured.consoleSegmentStarts.push_back(captured.console.size());
                captured.console += payload;
                capture.events.push_back({segment->seconds, connection.index, CaptureEvent::Kind::ConsoleBytes, payload});
            }
        }
        const bool ends = segment->flags & (tcpFin | tcpRst);
        if (fromDevice && ends && !connection.deviceEnded) {
            connection.deviceEnded = true;
            capture.events.push_back({segment->seconds, connection.index,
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
    return capture;
}
