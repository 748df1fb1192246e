// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libpcap is not to be had for MinGW-w64: on Windows the capture is written
// by these few calls of libpcap's dump API, with libpcap's names, so the
// recorder is the same on both systems. The format is libpcap's classic
// file: a 24-byte file header (magic a1b2c3d4 in the writer's byte order,
// version 2.4, zone 0, accuracy 0, snapshot length, link type), then per
// packet its seconds, microseconds, captured and original length (32 bits
// each) and its bytes.

#include <winsock2.h>  // struct timeval, as libpcap's header has it

#include <cstdint>
#include <cstdio>

using u_char = unsigned char;
using suseconds_t = long;

inline constexpr int DLT_RAW = 12;  // the value of LINKTYPE_RAW on Windows' libpcap too: 101 on disk
inline constexpr int PCAP_TSTAMP_PRECISION_MICRO = 0;

struct pcap_pkthdr {
    timeval ts;
    std::uint32_t caplen;
    std::uint32_t len;
};

struct pcap_t {
    int linkType;
    int snapshotLength;
};

struct pcap_dumper_t {
    std::FILE *file;
};

inline pcap_t *pcap_open_dead_with_tstamp_precision(int linkType, int snapshotLength, unsigned)
{
    return new pcap_t{linkType, snapshotLength};
}

inline void pcap_close(pcap_t *pcap)
{
    delete pcap;
}

inline char *pcap_geterr(pcap_t *)
{
    static char none[] = "";
    return none;
}

namespace pcap_file_format {
// DLT_RAW is written as LINKTYPE_RAW, as libpcap does.
inline constexpr std::uint32_t linkTypeRaw = 101;

inline void put32(std::FILE *file, std::uint32_t value)
{
    std::fwrite(&value, sizeof value, 1, file);  // the writer's byte order, told by the magic number
}
}  // namespace pcap_file_format

inline pcap_dumper_t *pcap_dump_fopen(pcap_t *pcap, std::FILE *file)
{
    using namespace pcap_file_format;
    put32(file, 0xa1b2c3d4u);
    const std::uint16_t version[2] = {2, 4};
    std::fwrite(version, sizeof version, 1, file);
    put32(file, 0);  // zone
    put32(file, 0);  // accuracy
    put32(file, std::uint32_t(pcap->snapshotLength));
    put32(file, pcap->linkType == DLT_RAW ? linkTypeRaw : std::uint32_t(pcap->linkType));
    return std::ferror(file) ? nullptr : new pcap_dumper_t{file};
}

inline void pcap_dump(u_char *user, const pcap_pkthdr *header, const u_char *bytes)
{
    using namespace pcap_file_format;
    std::FILE *file = reinterpret_cast<pcap_dumper_t *>(user)->file;
    put32(file, std::uint32_t(header->ts.tv_sec));
    put32(file, std::uint32_t(header->ts.tv_usec));
    put32(file, header->caplen);
    put32(file, header->len);
    std::fwrite(bytes, 1, header->caplen, file);
}

inline int pcap_dump_flush(pcap_dumper_t *dumper)
{
    return std::fflush(dumper->file) == 0 ? 0 : -1;
}

inline std::FILE *pcap_dump_file(pcap_dumper_t *dumper)
{
    return dumper->file;
}

inline void pcap_dump_close(pcap_dumper_t *dumper)
{
    std::fclose(dumper->file);
    delete dumper;
}
