// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the simulator makes of a piece the console sent.

#include "frame.h"
#include "hex.h"

#include <string>
#include <string_view>

// The longest frame (STX, LEN 255 and the 255 bytes it counts) is printed
// whole; a longer piece of free text is cut there, saying how much was left
// out, so a server that floods cannot make one line of any size.
inline constexpr std::size_t printedBytesLimit = 257;

inline std::string describePiece(std::string_view piece)
{
    const std::string_view shown = piece.substr(0, printedBytesLimit);
    std::string hex = hexDumpText(shown);
    if (!hex.empty())
        hex.pop_back();
    std::string text = std::string(consoleCommandName(classifyConsoleFrame(piece))) + ' ' + hex;
    if (shown.size() < piece.size())
        text += " ... (" + std::to_string(piece.size() - shown.size()) + " more bytes)";
    return text;
}

// The two ID characters a frame from the console carries.
inline std::string deviceIdOf(const std::string &frame)
{
    using namespace FrameLayout;
    return frame.size() >= deviceIdAt + deviceIdSize ? frame.substr(deviceIdAt, deviceIdSize) : std::string();
}
