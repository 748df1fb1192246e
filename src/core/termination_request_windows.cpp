// SPDX-License-Identifier: GPL-3.0-or-later
// The termination request on Windows. Windows has no pipe a QSocketNotifier
// can watch, but it watches sockets: the wake-up is a UDP socket on the
// loopback address connected to itself, so a request made on any thread
// (a console control handler runs on one of its own) is one datagram the
// event loop hears.
#include "termination_request.h"

#include <winsock2.h>

#include <atomic>
#include <cerrno>

namespace {
SOCKET wakeupSocket = INVALID_SOCKET;
std::atomic<bool> requestedFlag{false};

SOCKET makeWakeupSocket()
{
    // Its own start-up, held for the program's life: the wake-up outlives
    // every listener.
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return INVALID_SOCKET;
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return INVALID_SOCKET;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    u_long nonBlocking = 1;
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        ::closesocket(socket);
        return INVALID_SOCKET;
    }
    return socket;
}
}  // namespace

bool terminationRequested()
{
    return requestedFlag.load(std::memory_order_relaxed);
}

void markTerminationRequested() noexcept
{
    requestedFlag.store(true, std::memory_order_relaxed);
}

void requestTermination() noexcept
{
    markTerminationRequested();
    const char wake = 1;
    if (wakeupSocket != INVALID_SOCKET)
        ::send(wakeupSocket, &wake, 1, 0);
}

int terminationWakeupDescriptor()
{
    if (wakeupSocket == INVALID_SOCKET)
        wakeupSocket = makeWakeupSocket();
    if (wakeupSocket == INVALID_SOCKET) {
        errno = EIO;
        return -1;
    }
    return int(wakeupSocket);
}

void drainTerminationWakeups()
{
    char wake[16];
    while (::recv(wakeupSocket, wake, sizeof wake, 0) > 0) {
    }
}
