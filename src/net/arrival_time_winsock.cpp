// SPDX-License-Identifier: GPL-3.0-or-later
// Winsock stamps no received bytes (SO_TIMESTAMP is for datagrams there):
// every read is timed by the readiness that led to it.
#include "arrival_time.h"

#include "socket_calls.h"

namespace ArrivalTime {

void stampReceivedBytes(int) {}

Read receive(int descriptor, char *buffer, std::size_t size, Clock::time_point readinessAt)
{
    Read read;
    read.count = SocketCalls::receive(descriptor, buffer, int(size));
    read.arrivedAt = readinessAt;
    return read;
}

}  // namespace ArrivalTime
