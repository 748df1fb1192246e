// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a reply fault makes of one frame: the pieces that go out and when,
// relative to when the frame would have gone, and what happens to the
// connection after. Pure: how the pieces are paced is the sender's.

#include "frame.h"
#include "reply_fault.h"

#include <chrono>
#include <vector>

struct FaultPlan {
    struct Piece {
        Frame bytes;
        std::chrono::milliseconds after{};  // after the piece before (the first: after the frame's own time)
    };
    enum class Then { Nothing, Close, Reset };

    std::vector<Piece> pieces;  // none: the frame is dropped
    Then then = Then::Nothing;
    // Held for later by its nature (delay, split), however soon its first
    // piece is due.
    bool held = false;
};

FaultPlan planFault(const Frame &frame, const FaultAction &fault);
