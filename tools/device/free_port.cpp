// SPDX-License-Identifier: GPL-3.0-or-later
#include "free_port.h"

#include "portable_socket.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace {

// Finds a port by trial: freePort() steps through a window of 12,000 ports from a random start,
// and bindable() binds a throwaway socket to each candidate until one bind succeeds. That socket
// is closed before the port is returned, so nothing reserves it for the caller.
constexpr unsigned firstPort = 20000;
constexpr unsigned portCount = 12000;

bool bindable(unsigned port)
{
    const int fd = portable::openStreamSocket(false);
    if (fd < 0)
        return false;
    // As a listener binds: a port whose last connection is in TIME_WAIT is free.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char *>(&reuse), sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    portable::closeSocket(fd);
    return bound;
}

}  // namespace

int freePort()
{
    // Atomic, so threads calling at once draw different numbers. The remainder is taken before the
    // sum: a counter at 12005 gives 20000 + 5 = 20005.
    static std::atomic<unsigned> next = std::random_device{}() % portCount;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const unsigned port = firstPort + next++ % portCount;
        if (bindable(port))
            return int(port);
    }
    throw std::runtime_error("no free port found");
}
