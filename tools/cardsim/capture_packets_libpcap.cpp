// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture_packets.h"

#include <pcap/pcap.h>

namespace CapturePackets {

namespace {

// Reads packets through a libpcap handle that open() has already opened. The object owns the
// handle and closes it on destruction, so a copy would close it twice.
class LibpcapFile final : public File {
public:
    explicit LibpcapFile(pcap_t *pcap) : m_pcap(pcap) {}
    ~LibpcapFile() override { pcap_close(m_pcap); }
    LibpcapFile(const LibpcapFile &) = delete;
    LibpcapFile &operator=(const LibpcapFile &) = delete;

    Link link() const override
    {
        // libpcap turns the number stored in the file into a DLT_ value, and the two can differ
        // (raw IP is 101 in a file), so match on the DLT_ names.
        switch (pcap_datalink(m_pcap)) {
        case DLT_RAW: return Link::Raw;
        case DLT_IPV4: return Link::Ipv4;
        case DLT_EN10MB: return Link::Ethernet;
        case DLT_LINUX_SLL: return Link::LinuxCooked;
        case DLT_LINUX_SLL2: return Link::LinuxCooked2;
        default: return Link::Other;
        }
    }

    std::string linkName() const override
    {
        const int dlt = pcap_datalink(m_pcap);
        const char *name = pcap_datalink_val_to_name(dlt);
        return name ? name : std::to_string(dlt);
    }

    bool next(Packet &packet) override
    {
        pcap_pkthdr *header = nullptr;
        const unsigned char *data = nullptr;
        const int result = pcap_next_ex(m_pcap, &header, &data);
        // The end of the file gives PCAP_ERROR_BREAK, not PCAP_ERROR, so m_error stays empty and
        // readCapture goes on to finish().
        if (result != 1) {
            if (result == PCAP_ERROR)
                m_error = pcap_geterr(m_pcap);
            return false;
        }
        // The bytes stay in libpcap's buffer, which the next read may overwrite. pcap_open_offline
        // scales nanosecond times to microseconds.
        packet = {header->ts.tv_sec, header->ts.tv_usec, header->caplen, header->len, data};
        return true;
    }

    const std::string &error() const override { return m_error; }

private:
    pcap_t *m_pcap;
    std::string m_error;
};

}  // namespace

std::unique_ptr<File> open(const std::string &path, std::string &error)
{
    char why[PCAP_ERRBUF_SIZE] = {};
    pcap_t *pcap = pcap_open_offline(path.c_str(), why);
    if (!pcap) {
        error = why;
        return nullptr;
    }
    return std::make_unique<LibpcapFile>(pcap);
}

}  // namespace CapturePackets
