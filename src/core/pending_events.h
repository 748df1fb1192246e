// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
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

int pendingEventsNestingLimit();
