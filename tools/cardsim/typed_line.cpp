// SPDX-License-Identifier: GPL-3.0-or-later
#include "typed_line.h"

#include "card_report.h"
#include "frame.h"
#include "hex.h"

namespace {
// Turns one typed line into bytes to send or into a complaint, chosen by its prefix; a blank line
// gives neither.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}
}  // namespace

TypedLine readTypedLine(std::string_view line, const std::string &deviceId)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (startsWith(line, "report ")) {
        const std::string_view card = line.substr(7);
        if (card.size() != CardReportLayout::cardNumberSize)
            return {std::nullopt, "a card number has 10 characters: " + std::string(card)};
        return {buildCardReportFrame(deviceId, card), {}};
    }
    if (startsWith(line, "hex ")) {
        const std::string_view hex = line.substr(4);
        if (auto bytes = parseHexBytes(hex))
            return {std::move(*bytes), {}};
        return {std::nullopt, "not hex bytes (two digits each, spaces between): " + std::string(hex)};
    }
    // The carriage return is gone by now, so a line holding nothing else is blank too.
    if (line.empty())
        return {};
    // The prefixes include their space, so a bare "report" gets this hint as well.
    return {std::nullopt, "type 'report CARD' or 'hex 02 10 ...'"};
}
