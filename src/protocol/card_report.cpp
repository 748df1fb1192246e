// SPDX-License-Identifier: GPL-3.0-or-later
#include "card_report.h"

#include "hex.h"

std::optional<CardReport> decodeCardReport(std::string_view received)
{
    // This one check keeps every index and substr() below in range, the last field ending at byte
    // 15.
    if (received.size() < cardReportFieldsEnd)
        return std::nullopt;
    return CardReport{static_cast<std::uint8_t>(received[1]), std::string(received.substr(2, 2)),
                      DoubleHexCharToByte(received[2], received[3]), std::string(received.substr(4, 2)),
                      std::string(received.substr(6, 10))};
}

std::string_view upToFirstZero(std::string_view text)
{
    // Without a zero, find() gives npos and substr() returns the whole text.
    return text.substr(0, text.find('\0'));
}
