// SPDX-License-Identifier: GPL-3.0-or-later
#include "socket_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SocketCalls {

namespace {
sockaddr_in toSockaddr(Endpoint endpoint)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}
}  // namespace

LibraryUse::LibraryUse() : m_started(true) {}
LibraryUse::~LibraryUse() = default;

int lastError()
{
    return errno;
}

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool interrupted(int error)
{
    return error == EINTR;
}

bool peerLeftBeforeAccept(int error)
{
    return error == EINTR || error == ECONNABORTED || error == EPROTO;
}

bool resourceShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

bool leavesConnectionUsable(int error)
{
    return error == ENOBUFS || error == ENOMEM;
}

int largestListenQueue()
{
    return SOMAXCONN;
}

int openStreamSocket()
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

void prepareListener(int fd)
{
    // Lets a restarted listener take its port back while old connections
    // linger in TIME_WAIT; Linux still refuses a port another socket listens on.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // An urgent byte is taken in line with the rest: a device's bytes are all
    // data here, and left out of line it would mark the socket readable while
    // no ordinary read can take it. Set on the listener, so that connections
    // inherit it from their first byte on, even one that sends before it is
    // accepted.
    const int inLine = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &inLine, sizeof inLine);
}

bool bind(int fd, Endpoint local)
{
    const sockaddr_in address = toSockaddr(local);
    return ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

bool listen(int fd, int queueLength)
{
    return ::listen(fd, queueLength) == 0;
}

int accept(int fd, Endpoint &peer)
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    const int accepted = ::accept4(fd, reinterpret_cast<sockaddr *>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted >= 0)
        peer = Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
    return accepted;
}

std::optional<Endpoint> localEndpoint(int fd)
{
    sockaddr_in local = {};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0 || local.sin_family != AF_INET)
        return std::nullopt;
    return Endpoint{ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)};
}

int receive(int fd, char *buffer, int size)
{
    return int(::recv(fd, buffer, std::size_t(size), 0));
}

bool peerHasGone(int fd)
{
    pollfd state{fd, POLLRDHUP, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::ptrdiff_t send(int fd, const char *bytes, std::size_t size)
{
    return ::send(fd, bytes, size, MSG_NOSIGNAL);
}

void setAbortiveClose(int fd)
{
    const linger abort{1, 0};
    // Failing, it is still closed, in order: nothing better can be done.
    (void)::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void close(int fd)
{
    ::close(fd);
}

int lowestFreeDescriptor(int openDescriptor)
{
    const int probe = ::fcntl(openDescriptor, F_DUPFD_CLOEXEC, 0);
    if (probe < 0)
        return std::numeric_limits<int>::max();
    ::close(probe);
    return probe;
}

}  // namespace SocketCalls
