// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay_compare.h"

#include "hex.h"

#include <algorithm>

namespace {

// The longest frame: enough to show what a difference is about without
// letting a flood make one line of any size.
constexpr std::size_t shownLimit = 257;

std::string shown(std::string_view bytes, std::size_t from, std::size_t length)
{
    if (from >= bytes.size())
        return "nothing";
    const std::string_view part = bytes.substr(from, std::min(length, shownLimit));
    std::string text = hexDumpText(part);
    text.pop_back();
    if (part.size() < bytes.size() - from)
        text += " ...";  // more follows
    return text;
}

}  // namespace

std::optional<std::string> replayDifference(std::size_t number, const CapturedConnection &captured,
                                            const std::string &replayedFrom, std::string_view received)
{
    const std::string_view expected = captured.console;
    if (expected == received)
        return std::nullopt;
    const auto parted = std::mismatch(expected.begin(), expected.end(), received.begin(), received.end());
    const auto position = std::size_t(parted.first - expected.begin());

    // From the start of the captured segment the first difference falls in,
    // to its end: normally one whole frame. Past the captured bytes, what
    // the console sent on top.
    std::size_t from = position, length = received.size() - std::min(position, received.size());
    if (position < expected.size()) {
        const auto &starts = captured.consoleSegmentStarts;
        const auto next = std::upper_bound(starts.begin(), starts.end(), position);
        from = next == starts.begin() ? 0 : *(next - 1);
        const std::size_t end = next == starts.end() ? expected.size() : *next;
        length = end - from;
    }
    return "connection " + std::to_string(number) + " (" + captured.device + ", replayed from " + replayedFrom
         + "), byte " + std::to_string(position) + ": expected " + shown(expected, from, length) + ", received "
         + shown(received, from, length);
}
