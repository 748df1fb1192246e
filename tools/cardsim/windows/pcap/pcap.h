// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libpcap is not to be had for MinGW-w64: on Windows, cardsim replay reads
// captures through these few calls of libpcap's reading API, with its
// names, for libpcap's classic file format (either byte order, micro- or
// nanosecond times). A pcapng file is refused with that reason; Wireshark's
// "Save As" or editcap -F pcap turns one into a classic file.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Reads a capture file one packet at a time through stdio. pcap_open_offline takes in the 24-byte
// file header, settles byte order and time unit, and returns a heap object that the caller must
// give to pcap_close. Each pcap_next_ex then overwrites the header and packet held in that object,
// so the pointers it hands out last only until the next call or the close. Opening reports a
// failure in the caller's buffer, reading keeps it in the object for pcap_geterr.
inline constexpr int PCAP_ERRBUF_SIZE = 256;
inline constexpr int PCAP_ERROR = -1;
inline constexpr int PCAP_ERROR_EOF = -2;
// On disk as LINKTYPE_ values; DLT_RAW is LINKTYPE_RAW (101) there.
inline constexpr int DLT_EN10MB = 1;
inline constexpr int DLT_RAW = 101;
inline constexpr int DLT_LINUX_SLL = 113;
inline constexpr int DLT_IPV4 = 228;
inline constexpr int DLT_LINUX_SLL2 = 276;

struct pcap_timeval {
    long tv_sec;
    // Microseconds whatever the file holds: pcap_next_ex divides nanoseconds by 1000.
    long tv_usec;
};

struct pcap_pkthdr {
    pcap_timeval ts;
    std::uint32_t caplen;
    std::uint32_t len;
};

struct pcap_t {
    std::FILE *file = nullptr;
    bool swapped = false;
    bool nanoseconds = false;
    int linkType = 0;
    pcap_pkthdr header{};
    std::vector<unsigned char> packet;
    std::string error;

    std::uint32_t word(const unsigned char *bytes) const
    {
        // Copied rather than cast, since the bytes need not be aligned for a 32-bit read.
        std::uint32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return swapped ? __builtin_bswap32(value) : value;
    }
};

inline void pcap_close(pcap_t *pcap)
{
    if (pcap && pcap->file)
        std::fclose(pcap->file);
    delete pcap;
}

inline pcap_t *pcap_open_offline(const char *path, char *error)
{
    const auto refuse = [error](const std::string &why, std::FILE *file) -> pcap_t * {
        // The caller's buffer must hold PCAP_ERRBUF_SIZE bytes; a longer reason is cut to fit.
        std::snprintf(error, PCAP_ERRBUF_SIZE, "%s", why.c_str());
        if (file)
            std::fclose(file);
        return nullptr;
    };
    std::FILE *file = std::fopen(path, "rb");
    if (!file)
        return refuse(std::string(path) + ": " + std::strerror(errno), nullptr);
    unsigned char head[24];
    if (std::fread(head, 1, sizeof head, file) != sizeof head)
        return refuse("the file is too short to be a capture", file);
    // Read in this machine's order, so a mirrored value below means the file was written in the
    // other one.
    std::uint32_t magic;
    std::memcpy(&magic, head, sizeof magic);
    auto *pcap = new pcap_t;
    pcap->file = file;
    if (magic == 0xa1b2c3d4u || magic == 0xa1b23c4du) {
        pcap->nanoseconds = magic == 0xa1b23c4du;
    } else if (magic == 0xd4c3b2a1u || magic == 0x4d3cb2a1u) {
        pcap->swapped = true;
        pcap->nanoseconds = magic == 0x4d3cb2a1u;
    } else {
        // Deleting the object does not close the file; refuse does that, once.
        pcap->file = nullptr;
        delete pcap;
        return refuse(magic == 0x0a0d0d0au ? "pcapng files are not read on Windows; save it as pcap"
                                           : "unknown file format",
                      file);
    }
    // The top four bits are masked off: 0x10000001 gives link type 1.
    pcap->linkType = int(pcap->word(head + 20) & 0x0fffffffu);
    return pcap;
}

inline int pcap_datalink(pcap_t *pcap)
{
    return pcap->linkType;
}

inline const char *pcap_datalink_val_to_name(int)
{
    return nullptr;
}

inline int pcap_next_ex(pcap_t *pcap, pcap_pkthdr **header, const unsigned char **data)
{
    unsigned char head[16];
    const std::size_t got = std::fread(head, 1, sizeof head, pcap->file);
    // A file ending exactly between two records is a normal end; 1 to 15 bytes are a record header
    // cut short.
    if (got == 0)
        return PCAP_ERROR_EOF;
    if (got != sizeof head) {
        pcap->error = "truncated dump file; tried to read 16 header bytes, only got " + std::to_string(got);
        return PCAP_ERROR;
    }
    pcap->header.ts.tv_sec = long(pcap->word(head));
    const std::uint32_t fraction = pcap->word(head + 4);
    pcap->header.ts.tv_usec = long(pcap->nanoseconds ? fraction / 1000 : fraction);
    pcap->header.caplen = pcap->word(head + 8);
    pcap->header.len = pcap->word(head + 12);
    // Tested before the resize, so a damaged length cannot ask for gigabytes of memory.
    if (pcap->header.caplen > 262144) {
        pcap->error = "invalid packet capture length " + std::to_string(pcap->header.caplen);
        return PCAP_ERROR;
    }
    pcap->packet.resize(pcap->header.caplen);
    if (std::fread(pcap->packet.data(), 1, pcap->packet.size(), pcap->file) != pcap->packet.size()) {
        pcap->error = "truncated dump file; the last packet is cut short";
        return PCAP_ERROR;
    }
    *header = &pcap->header;
    *data = pcap->packet.data();
    return 1;
}

inline char *pcap_geterr(pcap_t *pcap)
{
    // Points into the object, so it must be used before pcap_close; empty while no read has
    // failed.
    return pcap->error.data();
}
