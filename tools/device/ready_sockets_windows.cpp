// SPDX-License-Identifier: GPL-3.0-or-later
#include "ready_sockets.h"

#include "portable_socket.h"

#include <algorithm>

// Keeps the watched sockets in a plain list and hands all of them to portable::poll() on each
// wait. receive() dates bytes by the clock just after the read returns.
ReadySockets::ReadySockets() = default;
ReadySockets::~ReadySockets() = default;

void ReadySockets::add(int fd, std::size_t key)
{
    m_watched.push_back({fd, key});
}

void ReadySockets::remove(int fd)
{
    std::erase_if(m_watched, [fd](const Watched &watched) { return watched.fd == fd; });
}

// Every socket asked each time: the price of having no epoll, paid by a
// simulator on Windows only.
const std::vector<std::size_t> &ReadySockets::wait(int timeoutMs)
{
    std::vector<portable::PollEntry> asked;
    asked.reserve(m_watched.size());
    for (const Watched &watched : m_watched)
        asked.push_back({watched.fd, POLLIN, 0});
    m_ready.clear();
    // A timeout and a failed poll both give an empty list. With nothing watched, poll() sleeps out
    // a positive timeout, so a calling loop does not spin.
    if (portable::poll(asked.data(), asked.size(), timeoutMs) <= 0)
        return m_ready;
    // Entries were built in the order of m_watched, so the same index finds the key.
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (asked[i].revents != 0)
            m_ready.push_back(m_watched[i].key);
    }
    return m_ready;
}

ReadySockets::Read ReadySockets::receive(int fd, char *buffer, std::size_t size)
{
    Read read;
    read.received = portable::receive(fd, buffer, size);
    read.error = read.received < 0 ? portable::lastError() : 0;
    read.arrivedAt = Clock::now();
    return read;
}
