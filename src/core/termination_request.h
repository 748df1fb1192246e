// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The request to end the console, which anything may make (a signal handler
// included) and every long wait looks at. How the console then ends is the
// program's (see ConsoleEnd).

// True from the moment the end was requested. Safe to read anywhere; a
// signal sets it from its handler, before the event loop hears of it. The
// pauses stop waiting once it is set, and nested handlers only unwind.
bool terminationRequested();

// For code that finds the end inside a handler, where closing the listener
// there and then would pull connections from under the handlers further out
// (a write to a standard output whose reader left): marks the end as
// requested at once and wakes the event loop, whose watcher of
// terminationWakeupDescriptor() ends the console once those handlers have
// unwound, as a termination signal does. Async-signal-safe.
void requestTermination() noexcept;

// Marks the end as requested without waking anyone: for the code that is
// ending the console already.
void markTerminationRequested() noexcept;

// The read end of the pipe requestTermination() writes to, made on first
// use; -1 (errno set) when the system gives no pipe.
int terminationWakeupDescriptor();
// Empties the pipe after a wake-up.
void drainTerminationWakeups();
