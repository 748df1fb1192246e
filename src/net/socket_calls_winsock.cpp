// SPDX-License-Identifier: GPL-3.0-or-later
#include "socket_calls.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// after winsock2.h
#include <windows.h>

#include <climits>

namespace SocketCalls {

namespace {
SOCKET toSocket(int fd)
{
    return SOCKET(unsigned(fd));
}

// A SOCKET as the int the layer passes around; INVALID_SOCKET is -1.
int fromSocket(SOCKET socket)
{
    return socket == INVALID_SOCKET ? -1 : int(socket);
}

sockaddr_in toSockaddr(Endpoint endpoint)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

void makeNonBlockingAndPrivate(SOCKET socket)
{
    u_long nonBlocking = 1;
    ::ioctlsocket(socket, FIONBIO, &nonBlocking);
    // A SOCKET is a kernel handle, which the handle calls take as such.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}
}  // namespace

LibraryUse::LibraryUse()
{
    WSADATA data;
    m_started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

LibraryUse::~LibraryUse()
{
    if (m_started)
        ::WSACleanup();
}

int lastError()
{
    return ::WSAGetLastError();
}

bool wouldBlock(int error)
{
    return error == WSAEWOULDBLOCK;
}

bool interrupted(int error)
{
    return error == WSAEINTR;
}

bool peerLeftBeforeAccept(int error)
{
    return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAEINTR;
}

bool resourceShortage(int error)
{
    return error == WSAEMFILE || error == WSAENOBUFS;
}

bool leavesConnectionUsable(int error)
{
    return error == WSAENOBUFS;
}

int largestListenQueue()
{
    return SOMAXCONN;
}

int openStreamSocket()
{
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket != INVALID_SOCKET) {
        u_long nonBlocking = 1;
        ::ioctlsocket(socket, FIONBIO, &nonBlocking);
    }
    return fromSocket(socket);
}

void prepareListener(int fd)
{
    // No SO_REUSEADDR: on Windows it would let another program bind the
    // very port we listen on and take our devices. Windows' default refuses
    // a port that another socket listens on, as the console needs.
    // Urgent bytes in line with the rest, as every device byte is data;
    // accepted connections inherit it.
    const BOOL inLine = TRUE;
    ::setsockopt(toSocket(fd), SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<const char *>(&inLine), sizeof inLine);
}

bool bind(int fd, Endpoint local)
{
    const sockaddr_in address = toSockaddr(local);
    return ::bind(toSocket(fd), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

bool listen(int fd, int queueLength)
{
    return ::listen(toSocket(fd), queueLength) == 0;
}

int accept(int fd, Endpoint &peer)
{
    sockaddr_in address = {};
    int length = sizeof address;
    const SOCKET accepted = ::accept(toSocket(fd), reinterpret_cast<sockaddr *>(&address), &length);
    if (accepted == INVALID_SOCKET)
        return -1;
    makeNonBlockingAndPrivate(accepted);
    peer = Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
    return fromSocket(accepted);
}

std::optional<Endpoint> localEndpoint(int fd)
{
    sockaddr_in local = {};
    int length = sizeof local;
    if (::getsockname(toSocket(fd), reinterpret_cast<sockaddr *>(&local), &length) != 0 || local.sin_family != AF_INET)
        return std::nullopt;
    return Endpoint{ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)};
}

int receive(int fd, char *buffer, int size)
{
    const int received = ::recv(toSocket(fd), buffer, size, 0);
    if (received != 0)
        return received;
    // A reset can come as an end with the socket's error left pending
    // (Wine reads it while it polls): the error, not an orderly close.
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(toSocket(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) == 0
        && error != 0) {
        ::WSASetLastError(error);
        return -1;
    }
    return 0;
}

// WSAPoll tells a peer's close or reset as POLLHUP, a pending error as
// POLLERR; it takes neither as asked for (only POLLRDNORM here).
bool peerHasGone(int fd)
{
    WSAPOLLFD state{toSocket(fd), POLLRDNORM, 0};
    return ::WSAPoll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR)) != 0;
}

std::ptrdiff_t send(int fd, const char *bytes, std::size_t size)
{
    const int piece = size > std::size_t(INT_MAX) ? INT_MAX : int(size);
    return ::send(toSocket(fd), bytes, piece, 0);
}

void setAbortiveClose(int fd)
{
    const linger abort{1, 0};
    (void)::setsockopt(toSocket(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abort), sizeof abort);
}

void close(int fd)
{
    ::closesocket(toSocket(fd));
}

int lowestFreeDescriptor(int)
{
    return 0;  // sockets are handles, limited by memory alone
}

}  // namespace SocketCalls
