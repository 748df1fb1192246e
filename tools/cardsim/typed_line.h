// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A line typed into cardsim listen: "report CARD" or "hex 02 10 ...".

#include <optional>
#include <string>
#include <string_view>

struct TypedLine {
    std::optional<std::string> bytes;  // what to send, when the line says something
    std::string complaint;             // why nothing is sent; empty for a blank line
};

// The device ID is the one cardsim was started with; a line ending in a
// carriage return is read without it.
TypedLine readTypedLine(std::string_view line, const std::string &deviceId);
