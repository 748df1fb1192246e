// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection_endings.h"

#include <cerrno>

// Records an ending per connection as events arrive, for take to collect once. Errors and
// deliberate endings overwrite an earlier record, while closingAfterError only fills a gap, so it
// must run after failing.
void ConnectionEndings::failing(const TCustomWinSocket *connection, int errorCode)
{
    switch (errorCode) {
    case ENOBUFS:
    case ENOMEM: return;  // the connection still works; the handler decides
    case ECONNRESET:
    case EPIPE: m_endings[connection] = SessionEvent::Ending::DeviceReset; return;
    default: m_endings[connection] = SessionEvent::Ending::Failed;
    }
}

void ConnectionEndings::closingAfterError(const TCustomWinSocket *connection)
{
    m_endings.try_emplace(connection, SessionEvent::Ending::ConsoleClosed);
}

void ConnectionEndings::endingOnPurpose(const TCustomWinSocket *connection, SessionEvent::Ending ending)
{
    m_endings[connection] = ending;
}

SessionEvent::Ending ConnectionEndings::take(const TCustomWinSocket *connection)
{
    const auto found = m_endings.find(connection);
    // No record means no error and no close by the console.
    if (found == m_endings.end())
        return SessionEvent::Ending::DeviceClosed;
    const SessionEvent::Ending ending = found->second;
    // The key is an address, which a later connection may reuse; a leftover record would be taken
    // for its own.
    m_endings.erase(found);
    return ending;
}
