// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_capture.h"

namespace {
std::pair<TcpEndpoint, TcpEndpoint> deviceAndConsole(const ConnectionEndpoints &ends)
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
    connect(&events, &SessionEvents::listeningStopped, this, [this] {
        m_capture.endAll(TrafficCapture::Ending::ConsoleClosed);
        m_endpoints.clear();
    });
}

// The body runs before m_capture is destroyed, so connections still open get the same ending as
// when listening stops.
SessionCapture::~SessionCapture()
{
    m_capture.endAll(TrafficCapture::Ending::ConsoleClosed);
}

namespace {
std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}
}  // namespace

void SessionCapture::connected(const SessionEvent::ConnectionAccepted &event)
{
    if (!event.endpoints)
        return;
    m_endpoints.emplace(event.connection.id, *event.endpoints);
    if (!isRecording())
        return;
    const auto [device, console] = deviceAndConsole(*event.endpoints);
    m_capture.connected(event.connection.id, device, console);
}

bool SessionCapture::join(SessionEvent::ConnectionId connection)
{
    if (!isRecording())
        return false;
    if (m_capture.knows(connection))
        return true;
    const auto ends = m_endpoints.find(connection);
    if (ends == m_endpoints.end())
        return false;
    const auto [device, console] = deviceAndConsole(ends->second);
    m_capture.joined(connection, device, console);
    return true;
}

void SessionCapture::received(const SessionEvent::BytesReceived &event)
{
    if (join(event.connection.id))
        m_capture.received(event.connection.id, viewOf(event.bytes));
}

// Bytes the connection took to send; nothing when it closed meanwhile (its
// end is in the capture already).
void SessionCapture::sent(const SessionEvent::BytesSent &event)
{
    if (event.mayReachDevice && event.openAfter && join(event.connection.id))
        m_capture.sent(event.connection.id, viewOf(event.bytes));
}

void SessionCapture::ended(const SessionEvent::ConnectionEnded &event)
{
    m_endpoints.erase(event.connection.id);
    m_capture.ended(event.connection.id, captureEnding(event.ending));
}
