// SPDX-License-Identifier: GPL-3.0-or-later
#include "free_port.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <netinet/in.h>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr unsigned firstPort = 20000;
constexpr unsigned portCount = 12000;

// The test socket is closed again before returning, so the port is not reserved. Failing to get a
// socket counts as not bindable.
bool bindable(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // As a listener binds: a port whose last connection is in TIME_WAIT is free.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Binding to all addresses also fails when the port is taken on just one of them.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

int freePort()
{
    // Shared by all callers and atomic, so threads calling at once draw different numbers.
    static std::atomic<unsigned> next = std::random_device{}() % portCount;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The remainder is taken before the sum: 11999 gives port 31999, and 12000 wraps to 20000.
        const unsigned port = firstPort + next++ % portCount;
        if (bindable(port))
            return int(port);
    }
    throw std::runtime_error("no free port found");
}
