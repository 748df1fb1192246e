// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which side ended a connection, and how, from what happened before its
// disconnect event: an error the system reported on it, the console's own
// close after that error, a fault that closed or reset it. A connection
// that met none of these was closed by its device, in order.
//
//   the device closed in order (a read found the end)     DeviceClosed
//   the device reset it (ECONNRESET or EPIPE reported)    DeviceReset
//   the system tore it down on another error (a time-     Failed
//     out, an unreachable host): nothing orderly was sent
//   the console closed it while it still worked (the      ConsoleClosed
//     error handler after ENOBUFS or ENOMEM)
//   a reply fault closed or reset it                      ConsoleClosed / ConsoleReset

#include "session_events.h"

#include <unordered_map>

class ConnectionEndings {
public:
    // The error event, before its handler does anything else.
    void failing(const TCustomWinSocket *connection, int errorCode);
    // The error handler closes the connection itself; an ending the error
    // already decided stays.
    void closingAfterError(const TCustomWinSocket *connection);
    // The console ends the connection on purpose.
    void endingOnPurpose(const TCustomWinSocket *connection, SessionEvent::Ending ending);
    // At its disconnect: how it ended. It is forgotten then.
    SessionEvent::Ending take(const TCustomWinSocket *connection);
    // The listener closed: every connection goes without a disconnect event.
    void clear() { m_endings.clear(); }

private:
    std::unordered_map<const TCustomWinSocket *, SessionEvent::Ending> m_endings;
};
