// SPDX-License-Identifier: GPL-3.0-or-later
// The own address on Windows, through Winsock as the original console
// asked for it: a start-up of its own for version 1.1, the host name into
// a 101-byte buffer, its lookup, and the matching clean-up. The listener
// holds a start-up of its own, so this clean-up never touches it.
#include "host_address.h"

#include "socket_error_kind.h"

#include <winsock2.h>

#include <cstring>

namespace {

constexpr int hostNameBufferSize = 101;

// The words the original console gave the host-name query's failures;
// others leave the text as it was.
QString hostNameFailure(int error)
{
    switch (error) {
    case WSAEINPROGRESS: return QStringLiteral("WSAEInProgress");
    case WSAENETDOWN: return QStringLiteral("WSAENetDown");
    case WSANOTINITIALISED: return QStringLiteral("WSANotInitialised");
    default: return {};
    }
}

void lookUp(const char *name, OwnHostLookup &result)
{
    const hostent *host = ::gethostbyname(name);
    if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list) {
        result.errorText = systemErrorText(::WSAGetLastError());
        return;
    }
    for (char **address = host->h_addr_list; *address; ++address) {
        IPv4Address bytes{};
        std::memcpy(bytes.data(), *address, bytes.size());
        result.addresses.push_back(bytes);
    }
}

}  // namespace

OwnHostLookup lookUpOwnHost()
{
    OwnHostLookup result;
    WSADATA data;
    if (::WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        result.errorText = QStringLiteral("Winsock is not responding.\"");
        return result;
    }
    char name[hostNameBufferSize] = {};
    if (::gethostname(name, hostNameBufferSize) != 0) {
        result.errorText = hostNameFailure(::WSAGetLastError());
        ::WSACleanup();
        return result;
    }
    name[hostNameBufferSize - 1] = '\0';
    result.hostNameRead = true;
    result.hostName = QString::fromLocal8Bit(name);
    lookUp(name, result);
    ::WSACleanup();
    return result;
}

// Windows' lookup of its own name gives its interfaces' addresses, never a
// loopback address standing in for them: nothing to fall back on.
std::vector<IPv4Address> interfaceAddresses()
{
    return {};
}
