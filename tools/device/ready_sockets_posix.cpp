// SPDX-License-Identifier: GPL-3.0-or-later
#include "ready_sockets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Watches the devices through one epoll set. add() leaves the caller's key with the kernel and
// asks for receive stamps, wait() turns ready events back into keys, and receive() reads one
// socket and has arrivalOf() date the bytes from the control data that came with them. The object
// owns the epoll descriptor but not the sockets.
constexpr int readyPerWait = 256;

// The socket's SO_TIMESTAMPNS stamp is on the wall clock: its age on the
// steady clock. Without a stamp, now.
ReadySockets::Clock::time_point arrivalOf(const msghdr &message, ReadySockets::Clock::time_point now)
{
    for (const cmsghdr *header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(const_cast<msghdr *>(&message), const_cast<cmsghdr *>(header))) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec stamp{}, wallNow{};
        // Copied out because control data need not be aligned for a timespec.
        std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
        ::clock_gettime(CLOCK_REALTIME, &wallNow);
        // The nanosecond part may be negative and still sum correctly: now 10.1 s and stamp 9.9 s
        // give 1 s - 800 ms = 200 ms.
        const auto age = std::chrono::seconds(wallNow.tv_sec - stamp.tv_sec)
                       + std::chrono::nanoseconds(wallNow.tv_nsec - stamp.tv_nsec);
        // If the wall clock was set back after the stamp, the age is negative; clamping it to zero
        // keeps the arrival from lying in the future.
        return now - std::chrono::duration_cast<ReadySockets::Clock::duration>(std::max(age, decltype(age)::zero()));
    }
    return now;
}

}  // namespace

ReadySockets::ReadySockets() : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
{
    if (m_epoll < 0)
        throw std::runtime_error(std::string("cannot watch the devices: ") + std::strerror(errno));
}

ReadySockets::~ReadySockets()
{
    ::close(m_epoll);
}

void ReadySockets::add(int fd, std::size_t key)
{
    const int on = 1;
    // Failing, answers are dated when read.
    (void)::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    epoll_event interest{};
    // Level-triggered, so a socket with bytes left unread is reported again by the next wait.
    interest.events = EPOLLIN;
    interest.data.u64 = key;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &interest) != 0)
        throw std::runtime_error(std::string("cannot watch a device: ") + std::strerror(errno));
}

void ReadySockets::remove(int fd)
{
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
}

const std::vector<std::size_t> &ReadySockets::wait(int timeoutMs)
{
    epoll_event ready[readyPerWait];
    // One call reports at most 256 sockets, and others still ready come up in later calls. On
    // failure, such as an interrupting signal, count is -1, the loop is skipped and the list is
    // empty.
    const int count = ::epoll_wait(m_epoll, ready, readyPerWait, timeoutMs);
    m_ready.clear();
    for (int i = 0; i < count; ++i)
        m_ready.push_back(std::size_t(ready[i].data.u64));
    return m_ready;
}

ReadySockets::Read ReadySockets::receive(int fd, char *buffer, std::size_t size)
{
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    iovec into{buffer, size};
    msghdr message{};
    message.msg_iov = &into;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    Read read;
    read.received = ::recvmsg(fd, &message, MSG_DONTWAIT);
    read.error = read.received < 0 ? errno : 0;
    // Only a read that brought bytes has a stamp to look for; the peer's end and refusals are
    // dated now.
    read.arrivedAt = read.received > 0 ? arrivalOf(message, Clock::now()) : Clock::now();
    return read;
}
