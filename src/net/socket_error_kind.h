// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What kind of socket error the system reported, in the terms Qt's
// QAbstractSocket::SocketError uses, so a subscriber can tell a device that
// went away from a network that failed without knowing errno values.

#include <QString>

enum class SocketErrorKind {
    RemoteHostClosed,  // the device reset the connection, or it is gone (ECONNRESET, EPIPE)
    Network,           // the network or the route to the device failed
    Timeout,           // the system gave up waiting for the device
    Resource,          // the system ran short of memory or buffers for a moment
    Unknown,
};

SocketErrorKind socketErrorKind(int errorCode);
// "RemoteHostClosed", ...: for output a rig reads.
const char *socketErrorKindName(SocketErrorKind kind);
// The system's words for an error number.
QString systemErrorText(int errorCode);
