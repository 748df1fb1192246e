// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipv4_text.h"

// Writes and reads dotted decimal addresses, the parser accepting just the form the writer
// produces.
QString dottedDecimal(const IPv4Address &address)
{
    return QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
}

std::optional<IPv4Address> parseDottedDecimal(QStringView text)
{
    IPv4Address address{};
    qsizetype at = 0;
    for (std::size_t part = 0; part < address.size(); ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != u'.')
                return std::nullopt;
            ++at;
        }
        const qsizetype start = at;
        unsigned value = 0;
        // At most three digits are taken, so value stays within 999; in "1234" the 4 is left over
        // and fails the next check for a full stop or the end.
        while (at < text.size() && at - start < 3 && text[at] >= u'0' && text[at] <= u'9')
            value = value * 10 + unsigned(text[at++].unicode() - u'0');
        const qsizetype digits = at - start;
        // A lone "0" passes, while "01" does not.
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == u'0'))
            return std::nullopt;
        address[part] = std::uint8_t(value);
    }
    if (at != text.size())
        return std::nullopt;
    return address;
}
