// SPDX-License-Identifier: GPL-3.0-or-later
#include "readiness_watch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

namespace {

// Per wake-up: how many ready watchers are served, and how many read events
// one of them may run in a row.
constexpr int readyWatchersPerWakeUp = 64;
constexpr int readEventsPerWatcher = 16;
// ...and for how long at most. A read whose reply pauses 200 ms uses up a
// turn on its own; the devices left over are still ready and come first on
// a later turn, while standard input, the timer and the window get theirs.
// Without it, a flood held at the pauses' nesting cap kept the loop here for
// 64 devices x 16 reads x 200 ms.
constexpr std::chrono::milliseconds turnBudget(20);

}  // namespace

const char *const ReadinessWatch::registrationCall = "epoll_ctl";

ReadinessWatch::ReadinessWatch()
{
    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epollFd < 0)
        qFatal("cannot create the connections' readiness watch: %s", std::strerror(errno));
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(m_epollFd), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { serveReadyWatchers(); });
}

ReadinessWatch::~ReadinessWatch()
{
    m_notifier.reset();
    ::close(m_epollFd);
}

ReadinessWatch::Added ReadinessWatch::add(int fd, Watcher *watcher)
{
    const std::uint64_t serial = m_nextSerial++;
    epoll_event interest{};
    interest.events = EPOLLIN;
    interest.data.u64 = serial;
    if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &interest) != 0)
        return {serial, errno};
    m_watchers.emplace(serial, watcher);
    return {serial, 0};
}

int ReadinessWatch::change(std::uint64_t serial, int fd, bool reads, bool writes)
{
    epoll_event interest{};
    interest.events = (reads ? EPOLLIN : 0u) | (writes ? EPOLLOUT : 0u);
    interest.data.u64 = serial;
    return ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &interest) == 0 ? 0 : errno;
}

// A descriptor the system no longer watches (its add failed, or it was
// closed) refuses the removal: nothing is left to remove then.
void ReadinessWatch::remove(std::uint64_t serial, int fd)
{
    (void)::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
    m_watchers.erase(serial);
}

void ReadinessWatch::setHeld(bool held)
{
    m_held = held;
    m_notifier->setEnabled(!held);
}

// Watchers may let pending events run, and with them this very function
// again: a registration named in this batch may be gone by its turn, so each
// is looked up by serial just before it is served.
void ReadinessWatch::serveReadyWatchers()
{
    if (m_held)
        return;  // a wake-up the notifier gave before the hold
    epoll_event ready[readyWatchersPerWakeUp];
    const int count = ::epoll_wait(m_epollFd, ready, readyWatchersPerWakeUp, 0);
    const auto now = std::chrono::steady_clock::now();
    const Turn turn{now + turnBudget, readEventsPerWatcher, now};
    for (int i = 0; i < count && turn.hasTimeLeft(); ++i) {
        const auto watched = m_watchers.find(ready[i].data.u64);
        if (watched == m_watchers.end())
            continue;
        watched->second->serveReadiness(
            Readiness{(ready[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0, (ready[i].events & EPOLLOUT) != 0},
            turn);
    }
}
