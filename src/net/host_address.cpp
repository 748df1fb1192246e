// SPDX-License-Identifier: GPL-3.0-or-later
#include "host_address.h"

#include <algorithm>

// The lookups: host_address_posix.cpp, host_address_winsock.cpp.

namespace {

bool isLoopback(const IPv4Address &address)
{
    return address[0] == 127;
}

}  // namespace

std::optional<IPv4Address> chooseShownAddress(const std::vector<IPv4Address> &lookedUp,
                                              const std::vector<IPv4Address> &interfaces)
{
    if (lookedUp.empty())
        return std::nullopt;
    if (!std::all_of(lookedUp.begin(), lookedUp.end(), isLoopback))
        return lookedUp.front();
    for (const IPv4Address &address : interfaces) {
        if (!isLoopback(address))
            return address;
    }
    return lookedUp.front();
}
