// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipv4_network.h"

namespace {
// Converts networks between text and a host-order number with a prefix length, and tests
// membership by masking. A prefix of 0 is handled apart because shifting a 32-bit value by 32 is
// undefined; 8 gives 0xFF000000.
std::uint32_t maskOf(int prefixBits)
{
    return prefixBits == 0 ? 0u : ~std::uint32_t(0) << (32 - prefixBits);
}
}  // namespace

std::uint32_t hostOrder(const IPv4Address &address)
{
    // Each byte is widened before its shift, since a byte of 128 or more shifted by 24 as int
    // would reach the sign bit.
    return std::uint32_t(address[0]) << 24 | std::uint32_t(address[1]) << 16 | std::uint32_t(address[2]) << 8
         | address[3];
}

bool IPv4Network::contains(std::uint32_t hostOrderAddress) const
{
    // Relies on address having its host bits zero; otherwise nothing would match.
    return (hostOrderAddress & maskOf(prefixBits)) == address;
}

QString IPv4Network::text() const
{
    const IPv4Address bytes{std::uint8_t(address >> 24), std::uint8_t(address >> 16), std::uint8_t(address >> 8),
                            std::uint8_t(address)};
    return dottedDecimal(bytes) + u'/' + QString::number(prefixBits);
}

std::optional<IPv4Network> parseIPv4Network(QStringView text)
{
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    const std::optional<IPv4Address> address = parseDottedDecimal(text.first(slash));
    // A second slash stays in this part and fails the checks below.
    const QStringView bits = text.sliced(slash + 1);
    // Decimal digits only: no sign, no space, no leading zero.
    if (!address || bits.isEmpty() || bits.size() > 2 || (bits.size() > 1 && bits[0] == u'0')
        || !std::all_of(bits.begin(), bits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int prefixBits = bits.toInt();
    if (prefixBits > 32)
        return std::nullopt;
    return IPv4Network{hostOrder(*address) & maskOf(prefixBits), prefixBits};
}
