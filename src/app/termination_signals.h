// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the system sends a console it wants ended, turned into
// requestTermination(): SIGINT, SIGTERM and SIGHUP on POSIX systems
// (termination_signals_posix.cpp); Ctrl+C, Ctrl+Break and the console
// window closing (or the user logging off, the system shutting down) on
// Windows (termination_signals_windows.cpp).

// Starts catching them.
void catchTerminationSignals();
// Gives them back to the system's default.
void releaseTerminationSignals();
