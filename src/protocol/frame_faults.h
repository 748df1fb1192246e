// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a misbehaving server does to the bytes of a frame it sends, for
// testing how a device copes: pure transforms of a whole frame, none of
// which looks at the time or the connection.

#include "frame.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The frame with the right check value's last digit changed: the check
// value is worked out over every byte between STX and the two check
// characters (the rule a built frame follows), its last hex digit then
// moved one on (F wraps to 0). A frame shorter than STX, LEN and two check
// characters is given back unchanged.
Frame withWrongCheckValue(std::string_view frame);

// The frame with its two ID bytes (after STX and LEN) replaced and the
// check value written anew over the changed bytes, so that only the ID is
// wrong. A frame too short to hold an ID and a check value is given back
// unchanged.
Frame withDeviceId(std::string_view frame, char id0, char id1);

// The first `count` bytes (all of them when the frame is shorter).
Frame truncatedFrame(std::string_view frame, std::size_t count);

// The frame twice, back to back.
Frame duplicatedFrame(std::string_view frame);

// The frame cut into pieces of `pieceSize` bytes, the last one shorter
// when the size does not divide the frame; one piece when pieceSize is 0
// or covers the frame.
std::vector<Frame> splitFrame(std::string_view frame, std::size_t pieceSize);
