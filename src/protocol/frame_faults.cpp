// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_faults.h"

#include "hex.h"

namespace {

using FrameLayout::checkSize;
constexpr std::size_t idOffset = FrameLayout::deviceIdAt;

// A check digit moved one on, F wrapping to 0. The check rule writes only
// uppercase digits; any other character still becomes a different byte.
char nextHexDigit(char digit)
{
    const int value = hexDigitValue(digit);
    return value < 0 ? '0' : hexDigit(unsigned(value) + 1);
}

std::string_view coveredBytes(std::string_view frame)
{
    return frame.substr(FrameLayout::lengthAt, frame.size() - FrameLayout::lengthAt - checkSize);
}

}  // namespace

Frame withWrongCheckValue(std::string_view frame)
{
    Frame changed(frame);
    if (frame.size() < 2 + checkSize)
        return changed;
    // Starts from the computed value, not the received one, so the result is wrong even if the
    // input's was already: "56" becomes "57", "4F" becomes "40".
    std::string check = checkValue(coveredBytes(frame));
    check.back() = nextHexDigit(check.back());
    changed.replace(changed.size() - checkSize, checkSize, check);
    return changed;
}

Frame withDeviceId(std::string_view frame, char id0, char id1)
{
    Frame changed(frame);
    if (frame.size() < idOffset + FrameLayout::deviceIdSize + checkSize)
        return changed;
    changed[idOffset] = id0;
    changed[idOffset + 1] = id1;
    changed.replace(changed.size() - checkSize, checkSize, checkValue(coveredBytes(changed)));
    return changed;
}

Frame truncatedFrame(std::string_view frame, std::size_t count)
{
    return Frame(frame.substr(0, count));
}

Frame duplicatedFrame(std::string_view frame)
{
    Frame twice(frame);
    twice += frame;
    return twice;
}

std::vector<Frame> splitFrame(std::string_view frame, std::size_t pieceSize)
{
    // A zero size would keep the loop below from advancing. Otherwise 7 bytes cut by 3 give pieces
    // of 3, 3 and 1.
    if (pieceSize == 0 || pieceSize >= frame.size())
        return {Frame(frame)};
    std::vector<Frame> pieces;
    for (std::size_t at = 0; at < frame.size(); at += pieceSize)
        pieces.emplace_back(frame.substr(at, pieceSize));
    return pieces;
}
