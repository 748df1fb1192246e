// SPDX-License-Identifier: GPL-3.0-or-later
// Windows counts no descriptors for sockets: each is a kernel handle, and a
// process may hold about sixteen million of them, memory allowing. What it
// does count is the C runtime's table of open files (512 at start), which the
// recordings and captures are opened through: raised to its ceiling.
#include "process_limits.h"

#include <cstdio>

long raiseOpenFileLimit()
{
    // The ceiling of the C runtime's file table (8,192 with msvcrt).
    constexpr int runtimeFileCeiling = 8192;
    if (::_getmaxstdio() < runtimeFileCeiling)
        ::_setmaxstdio(runtimeFileCeiling);
    return -1;
}

long openFileLimit()
{
    return -1;  // none that a device's connection counts against
}

// Sockets are no C runtime descriptors on Windows: a closed standard stream's
// number is never taken by one, and the standard input reader treats a
// missing handle as an input that has ended.
void openClosedStandardStreams() {}
