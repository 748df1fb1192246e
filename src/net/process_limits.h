// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Raises the open-descriptor soft limit to the hard limit, so thousands of
// devices can be connected at once (Debian's soft limit is 1,024). Returns
// the soft limit in force afterwards.
long raiseOpenFileLimit();

// The open-descriptor soft limit in force; -1 when it cannot be read.
long openFileLimit();

// Opens the null device on each of standard input, output and error that
// is closed, before anything else opens a descriptor: the next one opened
// would otherwise take its number, and be read as commands or written as
// log lines. A closed input then reads as ended, closed outputs take
// nothing.
void openClosedStandardStreams();
