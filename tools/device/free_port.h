// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A TCP port nothing is bound to right now, for a server about to be started
// on it: a console, a baseline server, a port typed into the window (which
// refuses 0, so "listen on 0 and read it back" is not open to every caller).
//
// Taken from 20000-31999, below the kernel's ephemeral range (32768 up by
// default): the source ports of the thousands of devices a test or soak
// connects cannot take it between this call and the server's bind. The
// first try is random, so programs run side by side rarely try the same
// ports, and successive calls in one program never return the same one.
// Throws std::runtime_error when 1,000 tries find none.
int freePort();
