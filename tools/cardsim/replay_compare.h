// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the console sent in a replay, against what it sent in the capture:
// the first place each connection's bytes part, as a line a person reads.

#include "capture_file.h"

#include <optional>
#include <string>
#include <string_view>

// Nothing when the console sent exactly the captured bytes on this
// connection; otherwise one line naming the connection (its number from 1,
// its device in the capture and its address in the replay), the position
// of the first byte that differs in the console's stream, and the bytes
// expected and received from the start of the captured segment that byte
// falls in (at most a frame's worth each, "..." when more follows), for
// example
//   connection 1 (10.0.0.2:40001, replayed from 127.0.0.2), byte 8:
//   expected 02 06 30 31 46 31 37 30, received 02 06 30 31 46 32 37 33
std::optional<std::string> replayDifference(std::size_t number, const CapturedConnection &captured,
                                            const std::string &replayedFrom, std::string_view received);
