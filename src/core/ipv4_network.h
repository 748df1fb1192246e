// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An IPv4 network as an operator writes it, "10.0.0.0/8": which devices the
// console accepts. Host bits given are dropped ("10.1.2.3/8" is 10.0.0.0/8),
// as routing tables read them.

#include "ipv4_text.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>

struct IPv4Network {
    std::uint32_t address = 0;  // host order, host bits zero
    int prefixBits = 0;         // 0 to 32

    bool contains(std::uint32_t hostOrderAddress) const;
    // "10.0.0.0/8"
    QString text() const;
    bool operator==(const IPv4Network &) const = default;
};

// The network written as ADDRESS/BITS (the address as dottedDecimal writes
// it, BITS from 0 to 32), or nothing.
std::optional<IPv4Network> parseIPv4Network(QStringView text);

std::uint32_t hostOrder(const IPv4Address &address);
