// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
// Handlers that wait for a device let the event loop run inside them, so a
// device's answer, or another device's report, is handled before they return.

// Handles the events already waiting, then returns. Nested runs are capped:
// a device that floods reports would otherwise deepen the stack by one
// handler per report until it overflows; past the cap, waiting events are
// left to the run further out, in the same order.
void letPendingEventsRun();

// The pause after every framed send: pending events, a 200 ms block in which
// nothing is handled, pending events again.
void pauseAfterSend();

// Runs just before the pause blocks the thread, when nothing else can run
// for 200 ms: output kept for the end of a turn (the headless console's
// standard output) is handed over here, so its reader has the lines
// before the pause, not after. One at a time; empty: nothing.
void setBeforePauseBlocks(std::function<void()> handOver);

int pendingEventsNestingLimit();
