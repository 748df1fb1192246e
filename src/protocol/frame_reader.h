// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Splitting a device's incoming byte stream into the console's frames.

#include "frame.h"

#include <optional>
#include <string>

// Takes the next whole piece off the front of buffer: a frame (STX, LEN and
// LEN more bytes), or, when the buffer does not start with STX, the bytes up
// to the next STX (free text the operator sent). Nothing while a frame is
// still incomplete.
std::optional<std::string> takeNextPiece(std::string &buffer);
