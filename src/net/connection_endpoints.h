// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Both ends of a device connection, IPv4 addresses in host order: what a
// capture needs to draw the connection's packets.

#include <cstdint>

struct ConnectionEndpoints {
    std::uint32_t peerAddress = 0;
    std::uint16_t peerPort = 0;
    std::uint32_t localAddress = 0;
    std::uint16_t localPort = 0;
};
