// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a card report out of the bytes one read delivered. The bytes are
// taken to start with a frame; STX and the check value are never looked at.

#include "frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A card report: STX, LEN 0x10, the reporting device's ID, the command
// "A1", ten card-number bytes, the check value. The one place its layout is
// written; the decoder, the frame description and the device side read it.
namespace CardReportLayout {
inline constexpr std::uint8_t lengthByte = 0x10;
inline constexpr std::string_view approvalCommand = "A1";  // asks the console to approve
inline constexpr std::size_t commandSize = approvalCommand.size();
inline constexpr std::size_t cardNumberAt = FrameLayout::commandAt + commandSize;
inline constexpr std::size_t cardNumberSize = 10;
// The bytes up to the end of the card number: all that decoding reads.
inline constexpr std::size_t fieldsEnd = cardNumberAt + cardNumberSize;
inline constexpr std::size_t frameSize = fieldsEnd + FrameLayout::checkSize;
static_assert(frameSize == FrameLayout::frameSizeFor(lengthByte));
}  // namespace CardReportLayout

struct CardReport {
    std::uint8_t lengthByte = 0;    // 0x10 marks a card report
    std::string deviceId;           // positions 2-3, as received
    std::uint8_t deviceNumber = 0;  // DoubleHexCharToByte of the ID characters
    std::string command;            // positions 4-5; "A1" asks for approval
    std::string cardNumber;         // positions 6-15, all ten bytes (zero bytes too)

    bool isCardReport() const { return lengthByte == CardReportLayout::lengthByte; }
    bool asksForApproval() const { return isCardReport() && command == CardReportLayout::approvalCommand; }
};

// Nothing for fewer than 16 bytes: a shorter read cannot hold a card number,
// and nothing past the delivered bytes is ever read.
std::optional<CardReport> decodeCardReport(std::string_view received);
