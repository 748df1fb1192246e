// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QSocketNotifier;
class QWinEventNotifier;

// Every connection's descriptor in one epoll set, behind one QSocketNotifier:
// a wake-up costs in proportion to the connections that are ready, not to
// those connected. Each wake-up is one bounded turn, so a flood of devices
// cannot keep the window, the timer or the headless commands from theirs.
// On Windows (readiness_watch_winsock.cpp) every connection signals one
// event object, and a wake-up asks WSAPoll which are ready.
class ReadinessWatch {
public:
    struct Readiness {
        bool readable = false;  // bytes waiting, or the peer closed or reset
        bool writable = false;
    };

    // What one wake-up leaves each watcher it serves.
    struct Turn {
        std::chrono::steady_clock::time_point ends;
        int readEventsPerWatcher = 0;
        // When the system told of the readiness: the arrival of bytes it has
        // no stamp for.
        std::chrono::steady_clock::time_point readyAt;
        bool hasTimeLeft() const { return std::chrono::steady_clock::now() < ends; }
    };

    class Watcher {
    public:
        virtual void serveReadiness(Readiness ready, const Turn &turn) = 0;
        // The system refused to tell of the descriptor any more (its error,
        // and the call that refused): what a refused change is, told from a
        // wake-up. Only a watch that asks about every descriptor anew tells
        // it (WSAPoll's); epoll refuses in add and change alone.
        virtual void watchRefused(int /*error*/, const char * /*call*/) {}

    protected:
        ~Watcher() = default;
    };

    ReadinessWatch();
    ~ReadinessWatch();
    ReadinessWatch(const ReadinessWatch &) = delete;
    ReadinessWatch &operator=(const ReadinessWatch &) = delete;

    struct Added {
        std::uint64_t serial = 0;  // names the registration from now on
        int error = 0;             // the system's refusal (errno); nothing watches fd then
    };
    // The system call whose refusal add and change return, as a watcher's
    // error names it: epoll_ctl, or on Windows WSAEventSelect.
    static const char *const registrationCall;
    // Watches fd for reading.
    Added add(int fd, Watcher *watcher);
    // Asks the system to watch for what is given; callers ask only when it
    // differs from what they asked last (a call here is a system call).
    // The system's refusal (errno), or 0.
    int change(std::uint64_t serial, int fd, bool reads, bool writes);
    // The watcher hears nothing more, not even of readiness the current
    // wake-up has already taken from the system. Call before closing fd.
    void remove(std::uint64_t serial, int fd);
    // While held, no watcher is served: what becomes ready waits in the
    // system until the hold ends.
    void setHeld(bool held);

private:
    void serveReadyWatchers();

#ifdef _WIN32
    struct Polled;
    void *m_wakeEvent = nullptr;
    std::unique_ptr<QWinEventNotifier> m_notifier;
    std::vector<Polled> m_polled;
    std::unordered_map<std::uint64_t, std::size_t> m_polledIndex;  // serial to its place in m_polled
    std::size_t m_nextFirst = 0;                                   // where the next wake-up starts serving
#else
    int m_epollFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
#endif
    // Serials are never reused, so a registration removed during a wake-up
    // cannot be mistaken for a later one on the same descriptor.
    std::uint64_t m_nextSerial = 1;
    std::unordered_map<std::uint64_t, Watcher *> m_watchers;
    bool m_held = false;
};
