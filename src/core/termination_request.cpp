// SPDX-License-Identifier: GPL-3.0-or-later
#include "termination_request.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
int wakeupPipe[2] = {-1, -1};
std::atomic<bool> requestedFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written from a signal handler");
}  // namespace

bool terminationRequested()
{
    return requestedFlag.load(std::memory_order_relaxed);
}

void markTerminationRequested() noexcept
{
    requestedFlag.store(true, std::memory_order_relaxed);
}

// Only async-signal-safe work here: the event loop does the rest.
void requestTermination() noexcept
{
    markTerminationRequested();
    const int savedErrno = errno;  // a signal may land between a failed call and its errno check
    const unsigned char wake = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeupPipe[1], &wake, 1);
    errno = savedErrno;
}

int terminationWakeupDescriptor()
{
    if (wakeupPipe[0] < 0 && ::pipe2(wakeupPipe, O_CLOEXEC | O_NONBLOCK) < 0)
        return -1;
    return wakeupPipe[0];
}

void drainTerminationWakeups()
{
    unsigned char wake = 0;
    while (::read(wakeupPipe[0], &wake, 1) == 1) {
    }
}
