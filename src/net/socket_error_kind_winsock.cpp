// SPDX-License-Identifier: GPL-3.0-or-later
// Winsock's error numbers, as WSAGetLastError() gives them, and the words
// Windows has for them.
#include "socket_error_kind.h"

#include <winsock2.h>
// after winsock2.h
#include <windows.h>

SocketErrorKind socketErrorKind(int errorCode)
{
    switch (errorCode) {
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAESHUTDOWN:
    case WSAEDISCON: return SocketErrorKind::RemoteHostClosed;
    case WSAENETDOWN:
    case WSAENETUNREACH:
    case WSAENETRESET:
    case WSAEHOSTUNREACH:
    case WSAEHOSTDOWN: return SocketErrorKind::Network;
    case WSAETIMEDOUT: return SocketErrorKind::Timeout;
    case WSAENOBUFS:
    case WSA_NOT_ENOUGH_MEMORY: return SocketErrorKind::Resource;
    default: return SocketErrorKind::Unknown;
    }
}

// The system's message for the number, in the system's language, without
// the line break and full stop Windows ends it with (the failure text adds
// its own punctuation, as the original console's did).
QString systemErrorText(int errorCode)
{
    wchar_t *message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        DWORD(errorCode), 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
    if (length == 0 || !message)
        return QStringLiteral("Unknown error");  // the number follows it in every failure text
    QString text = QString::fromWCharArray(message, int(length));
    ::LocalFree(message);
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == u'.'))
        text.chop(1);
    return text;
}
