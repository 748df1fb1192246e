// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_pool.h"

#include <sys/epoll.h>
#include <sys/socket.h>

using namespace std::chrono_literals;

// Carries many device connections over one epoll descriptor. send() appends to the outbox and
// flush() writes until the socket takes no more; EPOLLOUT then brings onReady() back to go on.
// m_byFd owns the connections, so a pointer from open() is dead once reset() or the flush that
// completes a close() erases its entry.
Connection *DevicePool::open(const std::string &address)
{
    try {
        auto connection = std::make_unique<Connection>();
        connection->link = std::make_unique<DeviceLink>(DeviceLink::connectTo("127.0.0.1", m_port, address, 3s));
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = connection->fd();
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, connection->fd(), &event);
        ++m_traffic.connects;
        Connection *raw = connection.get();
        m_byFd[raw->fd()] = std::move(connection);
        return raw;
    } catch (const std::exception &) {
        ++m_traffic.connectFailures;
        return nullptr;
    }
}

void DevicePool::send(Connection *c, const std::string &bytes, bool countBytes)
{
    if (countBytes)
        count(bytes);
    c->outbox += bytes;
    flush(c);
}

void DevicePool::sendUrgent(Connection *c)
{
    const std::string urgent = m_random.bytesWithoutReportLength(1);
    // The urgent byte goes round the outbox, so it is sent only when nothing waits there, and
    // counted only once the kernel took it.
    if (!c->outbox.empty() || ::send(c->fd(), urgent.data(), 1, MSG_OOB | MSG_NOSIGNAL) != 1)
        return;
    count(urgent);
    send(c, m_random.bytesWithoutReportLength(std::size_t(m_random.between(1, 40))));
}

void DevicePool::close(Connection *c)
{
    c->closeWhenSent = true;
    flush(c);
}

void DevicePool::reset(Connection *c)
{
    ++m_traffic.resets;
    const int fd = c->fd();
    c->link->reset();
    m_byFd.erase(fd);
}

void DevicePool::onReady(int fd, std::uint32_t events)
{
    const auto found = m_byFd.find(fd);
    if (found == m_byFd.end())
        return;
    Connection *c = found->second.get();
    if (events & EPOLLIN)
        c->inbox += c->link->takeAvailable();
    // Comes last, because a flush that completes a close destroys c.
    if (events & EPOLLOUT)
        flush(c);
}

void DevicePool::count(const std::string &bytes)
{
    m_traffic.bytesSent += bytes.size();
    for (unsigned char b : bytes)
        m_traffic.byteSum += b;
}

void DevicePool::flush(Connection *c)
{
    while (!c->outbox.empty()) {
        const ssize_t sent = ::send(c->fd(), c->outbox.data(), c->outbox.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        c->outbox.erase(0, std::size_t(sent));
    }
    epoll_event event{};
    // EPOLLOUT is asked for only while bytes wait; otherwise each epoll_wait() would return at
    // once for any writable socket.
    event.events = EPOLLIN | (c->outbox.empty() ? 0u : unsigned(EPOLLOUT));
    event.data.fd = c->fd();
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c->fd(), &event);
    // The descriptor number is copied before the link closes, as it is the key of the entry to
    // erase.
    if (c->outbox.empty() && c->closeWhenSent) {
        const int fd = c->fd();
        c->link->close();
        m_byFd.erase(fd);
    }
}
