// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The computer's own IPv4 address, as the console shows it to the operator so
// devices can be pointed at it.

#include "ipv4_text.h"

#include <QString>

#include <optional>
#include <vector>

struct OwnHostLookup {
    bool hostNameRead = false;
    QString hostName;
    std::vector<IPv4Address> addresses;  // the host lookup's answer, in its order
    QString errorText;                   // why the name or the lookup failed
};

// The host name, and the IPv4 addresses a lookup of it gives. Blocks until
// the resolver answers.
OwnHostLookup lookUpOwnHost();

// IPv4 addresses of the machine's interfaces that are up, in the system's order.
std::vector<IPv4Address> interfaceAddresses();

// The lookup's first address, except that an answer of loopback addresses
// only (Debian maps the host name to 127.0.1.1) gives way to the first
// non-loopback interface address, since no device can reach a loopback address.
std::optional<IPv4Address> chooseShownAddress(const std::vector<IPv4Address> &lookedUp,
                                              const std::vector<IPv4Address> &interfaces);
