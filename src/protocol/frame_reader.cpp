// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_reader.h"

std::optional<std::string> takeNextPiece(std::string &buffer)
{
    if (buffer.empty())
        return std::nullopt;
    std::size_t length = 0;
    if (buffer[0] != STX) {
        // With no STX in the buffer, find gives npos, the largest size, so min takes everything
        // held.
        length = std::min(buffer.find(STX), buffer.size());
    } else {
        if (buffer.size() <= FrameLayout::lengthAt)
            return std::nullopt;
        length = FrameLayout::frameSizeFor(static_cast<unsigned char>(buffer[FrameLayout::lengthAt]));
        // Nothing has been erased yet, so the same frame is tried again once more bytes are
        // appended.
        if (buffer.size() < length)
            return std::nullopt;
    }
    std::string piece = buffer.substr(0, length);
    buffer.erase(0, length);
    return piece;
}
