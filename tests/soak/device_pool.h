// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated devices' connections, watched through the soak's epoll
// descriptor: bytes the kernel has not taken yet wait in an outbox, bytes the
// console sent collect in an inbox. Counts what it sent and how it ended
// connections, so the checks can hold the console's logs against it.

#include "device_link.h"
#include "randomness.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct Connection {
    std::unique_ptr<DeviceLink> link;
    std::string outbox, inbox;
    bool closeWhenSent = false;

    int fd() const { return link ? link->descriptor() : -1; }
};

struct Traffic {
    std::uint64_t bytesSent = 0, byteSum = 0;  // only bytes the console must show
    int connects = 0, resets = 0, connectFailures = 0;
};

class DevicePool {
public:
    DevicePool(int epoll, int port, Randomness &random) : m_epoll(epoll), m_port(port), m_random(random) {}

    // Connects from `address`; null when the console could not be reached.
    // The connection lives until it is reset or closed.
    Connection *open(const std::string &address);

    // `countBytes` false for bytes the console may never get to show (a
    // connection about to be reset).
    void send(Connection *c, const std::string &bytes, bool countBytes = true);
    // An urgent byte, then ordinary ones.
    void sendUrgent(Connection *c);
    // An orderly close once everything queued has gone out.
    void close(Connection *c);
    void reset(Connection *c);

    void onReady(int fd, std::uint32_t events);

    const Traffic &traffic() const { return m_traffic; }

private:
    void count(const std::string &bytes);
    void flush(Connection *c);

    int m_epoll;
    int m_port;
    Randomness &m_random;
    Traffic m_traffic;
    std::map<int, std::unique_ptr<Connection>> m_byFd;
};
