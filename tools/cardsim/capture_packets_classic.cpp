// SPDX-License-Identifier: GPL-3.0-or-later
// The classic pcap format, read: a 24-byte file header whose magic number
// says the byte order and whether times are in micro- or nanoseconds
// (a1b2c3d4, a1b23c4d), then each packet after a 16-byte record header
// (seconds, the fraction, captured and original length).
#include "capture_packets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

namespace CapturePackets {

namespace {

constexpr std::size_t fileHeaderBytes = 24;
constexpr std::size_t recordHeaderBytes = 16;
// Larger than any snap length a writer uses (libpcap's own bound).
constexpr std::uint32_t largestPacket = 262144;
constexpr std::uint32_t pcapngMagic = 0x0a0d0d0a;

// How the file's magic number reads its fields.
struct Layout {
    bool bigEndian = false;
    bool nanoseconds = false;
};

std::uint32_t little32(const unsigned char *p)
{
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

std::uint32_t big32(const unsigned char *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

struct KnownMagic {
    std::uint32_t magic;  // as a big-endian reader sees the file's first bytes
    Layout layout;
};
constexpr KnownMagic knownMagics[] = {
    {0xa1b2c3d4, {true, false}},
    {0xa1b23c4d, {true, true}},
    {0xd4c3b2a1, {false, false}},
    {0x4d3cb2a1, {false, true}},
};

// LINKTYPE_ numbers, as files hold them.
struct KnownLink {
    std::uint32_t linkType;
    Link link;
};
constexpr KnownLink knownLinks[] = {
    {101, Link::Raw}, {228, Link::Ipv4}, {1, Link::Ethernet}, {113, Link::LinuxCooked}, {276, Link::LinuxCooked2},
};

class ClassicFile final : public File {
public:
    ClassicFile(std::FILE *file, Layout layout, std::uint32_t linkType)
        : m_file(file), m_layout(layout), m_linkType(linkType)
    {
    }
    ~ClassicFile() override { std::fclose(m_file); }
    ClassicFile(const ClassicFile &) = delete;
    ClassicFile &operator=(const ClassicFile &) = delete;

    Link link() const override
    {
        for (const KnownLink &known : knownLinks) {
            if (known.linkType == m_linkType)
                return known.link;
        }
        return Link::Other;
    }

    std::string linkName() const override { return std::to_string(m_linkType); }

    bool next(Packet &packet) override
    {
        unsigned char head[recordHeaderBytes];
        const std::size_t got = std::fread(head, 1, sizeof head, m_file);
        if (got == 0)
            return false;
        if (got != sizeof head)
            return damaged("truncated dump file; tried to read 16 header bytes, only got " + std::to_string(got));
        const std::uint32_t fraction = word(head + 4);
        packet.seconds = word(head);
        packet.microseconds = m_layout.nanoseconds ? fraction / 1000 : fraction;
        packet.captured = word(head + 8);
        packet.original = word(head + 12);
        if (packet.captured > largestPacket)
            return damaged("invalid packet capture length " + std::to_string(packet.captured));
        m_packet.resize(packet.captured);
        if (std::fread(m_packet.data(), 1, m_packet.size(), m_file) != m_packet.size())
            return damaged("truncated dump file; the last packet is cut short");
        packet.data = m_packet.data();
        return true;
    }

    const std::string &error() const override { return m_error; }

private:
    std::uint32_t word(const unsigned char *bytes) const { return m_layout.bigEndian ? big32(bytes) : little32(bytes); }

    bool damaged(std::string why)
    {
        m_error = std::move(why);
        return false;
    }

    std::FILE *m_file;
    Layout m_layout;
    std::uint32_t m_linkType;
    std::vector<unsigned char> m_packet;
    std::string m_error;
};

}  // namespace

std::unique_ptr<File> openClassic(const std::string &path, std::string &error)
{
#ifdef _WIN32
    // The path is UTF-8 (cardsim reads its command line in UTF-16).
    std::wstring widePath(path.size() + 1, L'\0');
    widePath.resize(std::size_t(
        ::MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), widePath.data(), int(widePath.size()))));
    std::FILE *file = ::_wfopen(widePath.c_str(), L"rb");
#else
    std::FILE *file = std::fopen(path.c_str(), "rb");
#endif
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    unsigned char head[fileHeaderBytes];
    const bool whole = std::fread(head, 1, sizeof head, file) == sizeof head;
    const std::uint32_t magic = big32(head);
    for (const KnownMagic &known : knownMagics) {
        if (whole && known.magic == magic) {
            const std::uint32_t linkType = (known.layout.bigEndian ? big32(head + 20) : little32(head + 20))
                                         & 0x0fffffffu;
            return std::make_unique<ClassicFile>(file, known.layout, linkType);
        }
    }
    std::fclose(file);
    error = !whole               ? "the file is too short to be a capture"
          : magic == pcapngMagic ? "pcapng files are not read on Windows; save it as pcap"
                                 : "unknown file format";
    return nullptr;
}

#ifdef _WIN32
// Windows has no libpcap: this reader is the one replay reads with.
std::unique_ptr<File> open(const std::string &path, std::string &error)
{
    return openClassic(path, error);
}
#endif

}  // namespace CapturePackets
