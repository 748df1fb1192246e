// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a card report out of the bytes one read delivered. The bytes are
// taken to start with a frame; STX and the check value are never looked at.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CardReport {
    std::uint8_t lengthByte = 0;    // 0x10 marks a card report
    std::string deviceId;           // positions 2-3, as received
    std::uint8_t deviceNumber = 0;  // DoubleHexCharToByte of the ID characters
    std::string command;            // positions 4-5; "A1" asks for approval
    std::string cardNumber;         // positions 6-15, all ten bytes (zero bytes too)

    bool isCardReport() const { return lengthByte == 0x10; }
    bool asksForApproval() const { return isCardReport() && command == "A1"; }
};

inline constexpr std::size_t cardReportFieldsEnd = 16;  // bytes up to the end of the card number

// Nothing for fewer than 16 bytes: a shorter read cannot hold a card number,
// and nothing past the delivered bytes is ever read.
std::optional<CardReport> decodeCardReport(std::string_view received);

// A text field ends at its first zero character: the card number as the
// card log and the card number fields show it.
std::string_view upToFirstZero(std::string_view text);
