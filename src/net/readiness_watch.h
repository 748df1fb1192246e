// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>

class QSocketNotifier;

// Every connection's descriptor in one epoll set, behind one QSocketNotifier:
// a wake-up costs in proportion to the connections that are ready, not to
// those connected. Each wake-up is one bounded turn, so a flood of devices
// cannot keep the window, the timer or the headless commands from theirs.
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

    int m_epollFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Serials are never reused, so a registration removed during a wake-up
    // cannot be mistaken for a later one on the same descriptor.
    std::uint64_t m_nextSerial = 1;
    std::unordered_map<std::uint64_t, Watcher *> m_watchers;
    bool m_held = false;
};
