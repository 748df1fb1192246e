// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_capture.h"

#include "TCustomWinSocket.h"

namespace {
// Passes the session's connection, traffic and ending signals on to m_capture, with each
// connection's peer as the device and its local end as the console. A connection is entered when
// it is accepted during a recording, or by join() at its first traffic if that didn't happen.
// Traffic goes through join() first, so bytes are handed over only for a connection the capture
// has been told of.
std::pair<TcpEndpoint, TcpEndpoint> deviceAndConsole(const TCustomWinSocket::Endpoints &ends)
{
    return {{ends.peerAddress, ends.peerPort}, {ends.localAddress, ends.localPort}};
}

// A failed connection is recorded as reset by the console, sharing the return after the switch.
// Leaving out a default label lets a compiler warn when an ending is added.
TrafficCapture::Ending captureEnding(SessionEvent::Ending ending)
{
    switch (ending) {
    case SessionEvent::Ending::DeviceClosed: return TrafficCapture::Ending::DeviceClosed;
    case SessionEvent::Ending::DeviceReset: return TrafficCapture::Ending::DeviceReset;
    case SessionEvent::Ending::ConsoleClosed: return TrafficCapture::Ending::ConsoleClosed;
    case SessionEvent::Ending::ConsoleReset:
    case SessionEvent::Ending::Failed: break;
    }
    return TrafficCapture::Ending::ConsoleReset;
}
}  // namespace

SessionCapture::SessionCapture(SessionEvents &events, QObject *parent) : QObject(parent)
{
    connect(&events, &SessionEvents::connectionAccepted, this, &SessionCapture::connected);
    connect(&events, &SessionEvents::bytesReceived, this, &SessionCapture::received);
    connect(&events, &SessionEvents::bytesSent, this, &SessionCapture::sent);
    connect(&events, &SessionEvents::connectionEnded, this, &SessionCapture::ended);
    connect(&events, &SessionEvents::listeningStopped, this,
            [this] { m_capture.endAll(TrafficCapture::Ending::ConsoleClosed); });
}

// The body runs before m_capture is destroyed, so connections still open get the same ending as
// when listening stops.
SessionCapture::~SessionCapture()
{
    m_capture.endAll(TrafficCapture::Ending::ConsoleClosed);
}

void SessionCapture::connected(const SessionEvent::ConnectionAccepted &event)
{
    if (!isRecording())
        return;
    // Without endpoints the connection isn't entered here; join() tries again at its next traffic.
    if (const auto ends = event.connection.socket->endpoints()) {
        const auto [device, console] = deviceAndConsole(*ends);
        m_capture.connected(event.connection.socket, device, console);
    }
}

bool SessionCapture::join(const TCustomWinSocket *connection)
{
    if (!isRecording())
        return false;
    // Asked before the endpoints, so that a connection is joined once and a known one no longer
    // needs them.
    if (m_capture.knows(connection))
        return true;
    const auto ends = connection->endpoints();
    if (!ends)
        return false;
    const auto [device, console] = deviceAndConsole(*ends);
    m_capture.joined(connection, device, console);
    return true;
}

void SessionCapture::received(const SessionEvent::BytesReceived &event)
{
    if (join(event.connection.socket))
        m_capture.received(event.connection.socket, event.bytes);
}

// Bytes the connection took to send; nothing when it closed meanwhile (its
// end is in the capture already).
void SessionCapture::sent(const SessionEvent::BytesSent &event)
{
    // isConnected() comes before join(), which could otherwise enter a connection whose end has
    // already been handled.
    if (event.mayReachDevice && event.connection.socket->isConnected() && join(event.connection.socket))
        m_capture.sent(event.connection.socket, event.bytes);
}

void SessionCapture::ended(const SessionEvent::ConnectionEnded &event)
{
    m_capture.ended(event.connection.socket, captureEnding(event.ending));
}
