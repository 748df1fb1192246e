// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// IPv4 addresses as the console writes them everywhere (connection lines,
// the client list, the own-address panel, saved lines): dotted decimal,
// each byte without leading zeros.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

using IPv4Address = std::array<std::uint8_t, 4>;  // network order, first byte first

QString dottedDecimal(const IPv4Address &address);

// The address written as dottedDecimal() writes it; nullopt for anything
// else (leading zeros, missing or extra parts, bytes over 255, signs or
// spaces).
std::optional<IPv4Address> parseDottedDecimal(QStringView text);
