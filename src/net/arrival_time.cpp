// SPDX-License-Identifier: GPL-3.0-or-later
#include "arrival_time.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/socket.h>

namespace ArrivalTime {

void stampReceivedBytes(int listeningDescriptor)
{
    const int on = 1;
    // Failing, reads are timed by their readiness: nothing better is known.
    (void)::setsockopt(listeningDescriptor, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

namespace {

// The system's stamp is wall-clock time; the console measures on the steady
// clock. Its age now carries it over (a step of the wall clock between the
// stamp and now makes one read's figure wrong, never a later one's).
Clock::time_point onSteadyClock(const timespec &stamp)
{
    timespec wallNow{};
    ::clock_gettime(CLOCK_REALTIME, &wallNow);
    const Clock::time_point steadyNow = Clock::now();
    const auto age = std::chrono::seconds(wallNow.tv_sec - stamp.tv_sec)
                   + std::chrono::nanoseconds(wallNow.tv_nsec - stamp.tv_nsec);
    return steadyNow - std::chrono::duration_cast<Clock::duration>(std::max(age, decltype(age)::zero()));
}

}  // namespace

Read receive(int descriptor, char *buffer, std::size_t size, Clock::time_point readinessAt)
{
    iovec into{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &into;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    Read read;
    read.count = ::recvmsg(descriptor, &message, 0);
    read.arrivedAt = readinessAt;
    if (read.count <= 0)
        return read;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
            read.arrivedAt = onSteadyClock(stamp);
        }
    }
    return read;
}

}  // namespace ArrivalTime
