// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When a connection's bytes reached the machine. A read is timed by the
// system's own receive stamp where the platform gives one (Linux: a
// SO_TIMESTAMPNS stamp that comes with recvmsg), otherwise by when the
// readiness that led to the read was taken. This is the one place that
// knows how a platform tells it: a backend without stamps implements
// receive() as a plain read that returns the readiness time.

#include <chrono>
#include <cstddef>
#include <sys/types.h>

namespace ArrivalTime {

using Clock = std::chrono::steady_clock;

// Asks the system to stamp what the connections a listening socket
// accepts receive (they take the option over from it). Without it every
// read is timed by its readiness.
void stampReceivedBytes(int listeningDescriptor);

struct Read {
    ssize_t count = 0;  // as recv() gives it: bytes read, 0 at the end, -1 on a refusal (SocketCalls::lastError())
    Clock::time_point arrivedAt;
};

// One read of at most `size` bytes. Bytes that waited in the system while
// the console was busy elsewhere are dated when they came, never later than
// now; no stamp dates them `readinessAt`. The system merges what waits
// together under the stamp of its latest bytes (Linux's receive queue
// coalesces segments), so a read of several sends is dated by the last.
Read receive(int descriptor, char *buffer, std::size_t size, Clock::time_point readinessAt);

}  // namespace ArrivalTime
