// SPDX-License-Identifier: GPL-3.0-or-later
#include "portable_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace portable {

// Passes the portable socket calls on to their POSIX counterparts and sorts errno values into the
// classes callers branch on. A failed socket call returns -1 and leaves its reason in errno, so
// lastError() must be read before another call overwrites it.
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

bool connectInProgress(int error)
{
    return error == EINPROGRESS;
}

bool noLocalPortLeft(int error)
{
    return error == EADDRNOTAVAIL;
}

bool outOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

std::string errorText(int error)
{
    return std::strerror(error);
}

int openStreamSocket(bool nonBlocking)
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
}

int poll(PollEntry *entries, std::size_t count, int timeoutMs)
{
    // The cast below reads each entry as a pollfd, so the fields must keep its order and types
    // too; this checks only the size.
    static_assert(sizeof(PollEntry) == sizeof(pollfd));
    return ::poll(reinterpret_cast<pollfd *>(entries), nfds_t(count), timeoutMs);
}

std::ptrdiff_t send(int fd, const char *bytes, std::size_t size)
{
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed raises SIGPIPE, which by
    // default ends the process.
    return ::send(fd, bytes, size, MSG_NOSIGNAL);
}

std::ptrdiff_t receive(int fd, char *buffer, std::size_t size)
{
    return ::recv(fd, buffer, size, 0);
}

std::ptrdiff_t readStandardInput(char *buffer, std::size_t size)
{
    return ::read(STDIN_FILENO, buffer, size);
}

void setAbortiveClose(int fd)
{
    // Linger on, for zero seconds: closing discards unsent data and sends a reset.
    const linger abortive = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

void closeSocket(int fd)
{
    ::close(fd);
}

long openFileLimit()
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? long(limit.rlim_cur) : -1;
}

}  // namespace portable
