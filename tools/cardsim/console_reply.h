#pragma once
// What the simulator makes of a piece the console sent.

#include "frame.h"
#include "hex.h"

#include <string>

inline std::string describePiece(const std::string &piece)
{
    std::string hex = hexDumpText(piece);
    if (!hex.empty())
        hex.pop_back();
    return std::string(consoleCommandName(classifyConsoleFrame(piece))) + ' ' + hex;
}

// The two ID characters a frame from the console carries.
inline std::string deviceIdOf(const std::string &frame) { return frame.size() >= 4 ? frame.substr(2, 2) : std::string(); }
