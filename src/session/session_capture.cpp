#include "session_capture.h"

#include "TCustomWinSocket.h"

#include <cerrno>

namespace {
std::pair<TcpEndpoint, TcpEndpoint> deviceAndConsole(const TCustomWinSocket::Endpoints &ends)
{
    return {{ends.peerAddress, ends.peerPort}, {ends.localAddress, ends.localPort}};
}
}  // namespace

void SessionCapture::stop()
{
    m_capture.stop();
    m_endings.clear();
}

void SessionCapture::connected(TCustomWinSocket *connection)
{
    if (!isRecording())
        return;
    if (const auto ends = connection->endpoints()) {
        const auto [device, console] = deviceAndConsole(*ends);
        m_capture.connected(connection, device, console);
    }
}

bool SessionCapture::join(TCustomWinSocket *connection)
{
    if (!isRecording())
        return false;
    if (m_capture.knows(connection))
        return true;
    const auto ends = connection->endpoints();
    if (!ends)
        return false;
    const auto [device, console] = deviceAndConsole(*ends);
    m_capture.joined(connection, device, console);
    return true;
}

void SessionCapture::received(TCustomWinSocket *connection, std::string_view bytes)
{
    if (join(connection))
        m_capture.received(connection, bytes);
}

void SessionCapture::sent(TCustomWinSocket *connection, std::string_view bytes)
{
    if (connection->isConnected() && join(connection))
        m_capture.sent(connection, bytes);
}

void SessionCapture::failing(TCustomWinSocket *connection, int errorCode)
{
    if (!isRecording())
        return;
    switch (errorCode) {
    case ENOBUFS:
    case ENOMEM:
        return;  // the connection still works; the handler decides
    case ECONNRESET:
    case EPIPE:
        m_endings[connection] = TrafficCapture::Ending::DeviceReset;
        return;
    default:
        m_endings[connection] = TrafficCapture::Ending::ConsoleReset;
    }
}

void SessionCapture::closing(TCustomWinSocket *connection)
{
    if (isRecording())
        m_endings.try_emplace(connection, TrafficCapture::Ending::ConsoleClosed);
}

void SessionCapture::resetting(TCustomWinSocket *connection)
{
    if (isRecording())
        m_endings[connection] = TrafficCapture::Ending::ConsoleReset;
}

void SessionCapture::disconnected(TCustomWinSocket *connection)
{
    TrafficCapture::Ending ending = TrafficCapture::Ending::DeviceClosed;
    if (const auto found = m_endings.find(connection); found != m_endings.end()) {
        ending = found->second;
        m_endings.erase(found);
    }
    m_capture.ended(connection, ending);
}

void SessionCapture::listenerClosing()
{
    m_endings.clear();
    m_capture.endAll(TrafficCapture::Ending::ConsoleClosed);
}
