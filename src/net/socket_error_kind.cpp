// SPDX-License-Identifier: GPL-3.0-or-later
#include "socket_error_kind.h"

#include <cerrno>
#include <cstring>

// Winsock's numbers and words: socket_error_kind_winsock.cpp.
#ifndef _WIN32
SocketErrorKind socketErrorKind(int errorCode)
{
    switch (errorCode) {
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED: return SocketErrorKind::RemoteHostClosed;
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case EHOSTUNREACH:
    case EHOSTDOWN: return SocketErrorKind::Network;
    case ETIMEDOUT: return SocketErrorKind::Timeout;
    // Both mean the kernel could not find memory or buffer space, which says nothing about the
    // device or the route to it.
    case ENOBUFS:
    case ENOMEM: return SocketErrorKind::Resource;
    default: return SocketErrorKind::Unknown;
    }
}

QString systemErrorText(int errorCode)
{
    return QString::fromLocal8Bit(std::strerror(errorCode));
}
#endif

const char *socketErrorKindName(SocketErrorKind kind)
{
    switch (kind) {
    case SocketErrorKind::RemoteHostClosed: return "RemoteHostClosed";
    case SocketErrorKind::Network: return "Network";
    case SocketErrorKind::Timeout: return "Timeout";
    case SocketErrorKind::Resource: return "Resource";
    case SocketErrorKind::Unknown: break;
    }
    return "Unknown";
}
