// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Many devices' sockets at once, as cardsim load keeps them: which have
// bytes waiting (or were closed), at a cost in proportion to those ready,
// and when a read's bytes reached the machine, so that a turnaround is the
// console's and the wire's, not the time a loop took to come round to the
// device. On Linux one epoll set and the kernel's receive stamps
// (SO_TIMESTAMPNS); on Windows WSAPoll over every socket, and the bytes
// dated when read (Winsock stamps none).

#include <chrono>
#include <cstddef>
#include <vector>

class ReadySockets {
public:
    using Clock = std::chrono::steady_clock;

    // Throws std::runtime_error when the system gives no way to watch.
    ReadySockets();
    ~ReadySockets();
    ReadySockets(const ReadySockets &) = delete;
    ReadySockets &operator=(const ReadySockets &) = delete;

    // Watches fd for reading under `key`, and asks the system to stamp what
    // it receives; throws std::runtime_error when it refuses to watch it.
    void add(int fd, std::size_t key);
    void remove(int fd);
    // The keys of the sockets ready to read, after waiting at most
    // timeoutMs for one; valid until the next call.
    const std::vector<std::size_t> &wait(int timeoutMs);

    struct Read {
        std::ptrdiff_t received = 0;  // bytes, 0 at the peer's end, -1 on a refusal
        int error = 0;                // the refusal (portable::lastError())
        Clock::time_point arrivedAt;  // when they reached the machine; without a stamp, when read
    };
    // Takes what waits on fd without blocking.
    static Read receive(int fd, char *buffer, std::size_t size);

private:
#ifdef _WIN32
    struct Watched {
        int fd;
        std::size_t key;
    };
    std::vector<Watched> m_watched;
#else
    int m_epoll = -1;
#endif
    std::vector<std::size_t> m_ready;
};
