// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames between the console and a device:
//   STX(0x02) LEN deviceId[2] command[1..2] data[0|10] check[2]
// LEN counts the bytes after itself; the check value is the XOR of LEN through
// the last command byte, written as two uppercase hex digits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using Frame = std::string;  // raw bytes, never text

inline constexpr char STX = 0x02;

// Where a frame's parts stand, counted from 0; the command runs from its
// position up to the two check characters, which end every frame.
namespace FrameLayout {
inline constexpr std::size_t lengthAt = 1;
inline constexpr std::size_t deviceIdAt = 2;
inline constexpr std::size_t deviceIdSize = 2;
inline constexpr std::size_t commandAt = deviceIdAt + deviceIdSize;
inline constexpr std::size_t checkSize = 2;
// STX, LEN, the ID, a one-byte command and the check value: 7 bytes.
inline constexpr std::size_t shortestFrameSize = commandAt + 1 + checkSize;
// A frame's whole size as its length byte gives it: STX and LEN, then the
// bytes LEN counts.
constexpr std::size_t frameSizeFor(unsigned char lengthByte)
{
    return lengthAt + 1 + lengthByte;
}
}  // namespace FrameLayout

// The check value of the bytes it covers (LEN through the last command byte),
// as two uppercase hex characters.
std::string checkValue(std::string_view coveredBytes);

// A frame from its parts, as a developer writes one by hand: STX, the length
// byte, the ID, command and data as given, and the check value over every
// byte after STX (for a frame without data, exactly the designed rule). The
// parts are bytes, used unchecked; together they must leave the length byte
// within 255.
Frame buildFrameFromParts(std::string_view deviceId, std::string_view command, std::string_view data = {});
// The most the ID, command and data of one frame can hold together.
inline constexpr std::size_t maxFramePartsSize = 255 - 2;

// Built frames: the two ID bytes are used as given (no case change, no
// check that they are hex digits).
Frame buildPollFrame(char id0, char id1);     // command R,  7 bytes
Frame buildApproveFrame(char id0, char id1);  // command F1, 8 bytes
Frame buildRejectFrame(char id0, char id1);   // command F2, 8 bytes

// Stored constants, always for device "01", sent byte for byte.
const Frame &versionRequestFrame();  // 02 06 30 31 42 32 37 37
const Frame &retryRequestFrame();    // 02 05 30 31 4E 34 41

// What a frame sent by the console asks of the device, judged by its
// command bytes; used by the device side to tell replies apart.
enum class ConsoleCommand { Poll, Approve, Reject, VersionRequest, RetryRequest, Unknown };
ConsoleCommand classifyConsoleFrame(std::string_view frame);
const char *consoleCommandName(ConsoleCommand command);

// Built from the device side: a card report for the given ID and card number
// (both used as given), with its check value. 18 bytes for a 10-byte card.
Frame buildCardReportFrame(std::string_view deviceId, std::string_view cardNumber);
