// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_events.h"

#include "TCustomWinSocket.h"

namespace SessionEvent {

Connection describeConnection(const TCustomWinSocket &connection)
{
    return {connection.id(), connection.acceptedPeerAddress(), connection.peerPort(), connection.listPosition(),
            connection.isConnected()};
}

}  // namespace SessionEvent
