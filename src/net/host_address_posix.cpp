// SPDX-License-Identifier: GPL-3.0-or-later
#include "host_address.h"

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

constexpr std::size_t hostNameBufferSize = 101;

IPv4Address fromSockaddr(const sockaddr *address)
{
    IPv4Address bytes{};
    std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, bytes.size());
    return bytes;
}

}  // namespace

OwnHostLookup lookUpOwnHost()
{
    OwnHostLookup result;
    char name[hostNameBufferSize] = {};
    if (::gethostname(name, sizeof name) < 0) {
        result.errorText = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    name[sizeof name - 1] = '\0';
    result.hostNameRead = true;
    result.hostName = QString::fromLocal8Bit(name);

    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *answers = nullptr;
    if (const int error = ::getaddrinfo(name, nullptr, &hints, &answers)) {
        result.errorText = QString::fromLocal8Bit(::gai_strerror(error));
        return result;
    }
    for (const addrinfo *answer = answers; answer; answer = answer->ai_next) {
        if (answer->ai_family == AF_INET)
            result.addresses.push_back(fromSockaddr(answer->ai_addr));
    }
    ::freeaddrinfo(answers);
    return result;
}

std::vector<IPv4Address> interfaceAddresses()
{
    std::vector<IPv4Address> addresses;
    ifaddrs *interfaces = nullptr;
    if (::getifaddrs(&interfaces) < 0)
        return addresses;
    for (const ifaddrs *entry = interfaces; entry; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && (entry->ifa_flags & IFF_UP))
            addresses.push_back(fromSockaddr(entry->ifa_addr));
    }
    ::freeifaddrs(interfaces);
    return addresses;
}
