// SPDX-License-Identifier: GPL-3.0-or-later
#include "card_report.h"

#include "hex.h"

std::optional<CardReport> decodeCardReport(std::string_view received)
{
    using namespace CardReportLayout;
    using FrameLayout::deviceIdAt, FrameLayout::deviceIdSize, FrameLayout::commandAt;
    if (received.size() < fieldsEnd)
        return std::nullopt;
    return CardReport{static_cast<std::uint8_t>(received[FrameLayout::lengthAt]),
                      std::string(received.substr(deviceIdAt, deviceIdSize)),
                      DoubleHexCharToByte(received[deviceIdAt], received[deviceIdAt + 1]),
                      std::string(received.substr(commandAt, commandSize)),
                      std::string(received.substr(cardNumberAt, cardNumberSize))};
}
