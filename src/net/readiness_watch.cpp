// SPDX-License-Identifier: GPL-3.0-or-later
#include "readiness_watch.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>
#include <utility>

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

std::uint64_t ReadinessWatch::add(int fd, Watcher *watcher)
{
    const std::uint64_t serial = m_nextSerial++;
    m_watchers.emplace(serial, watcher);
    epoll_event interest{};
    interest.events = EPOLLIN;
    interest.data.u64 = serial;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &interest);
    return serial;
}

void ReadinessWatch::change(std::uint64_t serial, int fd, bool reads, bool writes)
{
    epoll_event interest{};
    interest.events = (reads ? EPOLLIN : 0u) | (writes ? EPOLLOUT : 0u);
    interest.data.u64 = serial;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &interest);
}

void ReadinessWatch::remove(std::uint64_t serial, int fd)
{
    ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
    m_watchers.erase(serial);
}

void ReadinessWatch::serveAgain(std::uint64_t serial)
{
    if (std::find(m_servedAgain.begin(), m_servedAgain.end(), serial) != m_servedAgain.end())
        return;
    m_servedAgain.push_back(serial);
    if (m_servedAgain.size() == 1)
        scheduleServingAgain();
}

void ReadinessWatch::scheduleServingAgain()
{
    if (!m_held)
        QMetaObject::invokeMethod(
            m_notifier.get(), [this] { serveReadyWatchers(); }, Qt::QueuedConnection);
}

void ReadinessWatch::setHeld(bool held)
{
    m_held = held;
    m_notifier->setEnabled(!held);
    if (!held && !m_servedAgain.empty())
        scheduleServingAgain();
}

// Watchers may let pending events run, and with them this very function
// again: a registration named in this batch may be gone by its turn, so each
// is looked up by serial just before it is served.
void ReadinessWatch::serveReadyWatchers()
{
    if (m_held)
        return;  // a call queued before the hold
    const Turn turn{std::chrono::steady_clock::now() + turnBudget, readEventsPerWatcher};
    const auto serve = [&](std::uint64_t serial, Readiness readiness) {
        const auto watched = m_watchers.find(serial);
        if (watched != m_watchers.end())
            watched->second->serveReadiness(readiness, turn);
    };
    // Those that asked first: a watcher served here may ask again, for a
    // later turn.
    for (const std::uint64_t serial : std::exchange(m_servedAgain, {}))
        serve(serial, Readiness{true, false});
    epoll_event ready[readyWatchersPerWakeUp];
    const int count = ::epoll_wait(m_epollFd, ready, readyWatchersPerWakeUp, 0);
    for (int i = 0; i < count && turn.hasTimeLeft(); ++i) {
        serve(ready[i].data.u64,
              Readiness{(ready[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0, (ready[i].events & EPOLLOUT) != 0});
    }
}
