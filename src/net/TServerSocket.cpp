// SPDX-License-Identifier: GPL-3.0-or-later
#include "TServerSocket.h"

#include "arrival_time.h"
#include "event_dispatch.h"
#include "ipv4_text.h"
#include "process_limits.h"
#include "socket_failure.h"

#include <QSocketNotifier>

#include <algorithm>
#include <limits>

namespace {

// Devices given their connection and connect event per turn of the event
// loop, so a burst of devices cannot keep the window from repainting; the
// rest come on the next turns.
constexpr int listsPerTurn = 256;
// Connections taken from the system per wake-up: a flood of devices, or of
// refused ones, leaves the loop its turn; the rest wait in the listen queue.
constexpr int acceptsPerTurn = 4096;
constexpr int acceptRetryMs = 100;
// Descriptors devices may not take, so that the program keeps some for its
// own files, pipes and its sanitizer runtime when a flood of devices connects
// faster than the console lets them go: a 32nd of the limit, at least 32.
constexpr long descriptorsKeptShare = 32;
constexpr long descriptorsKeptAtLeast = 32;

QString peerAddressText(const SocketCalls::Endpoint &peer)
{
    return dottedDecimal(IPv4Address{std::uint8_t(peer.address >> 24), std::uint8_t(peer.address >> 16),
                                     std::uint8_t(peer.address >> 8), std::uint8_t(peer.address)});
}

}  // namespace

TServerSocket::TServerSocket(QObject *parent) : QObject(parent)
{
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(acceptRetryMs);
    connect(&m_acceptRetry, &QTimer::timeout, this, [this] {
        // acceptPending looks for room again before it takes anyone.
        if (m_acceptNotifier && !m_devicesHeld)
            m_acceptNotifier->setEnabled(true);
    });
}

TServerSocket::~TServerSocket()
{
    onListen = nullptr;
    onClientConnect = nullptr;
    onClientDisconnect = nullptr;
    onClientRead = nullptr;
    onClientError = nullptr;
    onClientUnlisted = nullptr;
    close();
}

void TServerSocket::setPort(int port)
{
    if (port == m_port)
        return;
    if (isActive())
        throw SocketFailure::portChangeWhileActive();
    m_port = port;
}

void TServerSocket::open()
{
    if (isActive())
        return;
    const int fd = SocketCalls::openStreamSocket();
    if (fd < 0)
        throw SocketFailure::cannotCreateSocket();
    SocketCalls::prepareListener(fd);
    // Like the listener's options, the receive stamps pass to every
    // connection: an answer is timed from when the report came rather than
    // from when the console got to it.
    ArrivalTime::stampReceivedBytes(fd);
    // Every local address unless one was chosen (INADDR_ANY is 0).
    const SocketCalls::Endpoint local{m_bindAddress ? hostOrder(*m_bindAddress) : 0u, quint16(m_port)};
    if (!SocketCalls::bind(fd, local)) {
        const int error = SocketCalls::lastError();
        SocketCalls::close(fd);
        throw SocketFailure::systemCall(error, "bind");
    }
    // Known from the bind on, so that onListen can already name a port the
    // system chose.
    if (const std::optional<SocketCalls::Endpoint> bound = SocketCalls::localEndpoint(fd))
        m_boundPort = bound->port;
    try {
        if (onListen)
            onListen();
    } catch (...) {
        SocketCalls::close(fd);
        m_boundPort = 0;
        throw;
    }
    // The system's largest queue: a site's worth of devices reconnecting at
    // once must wait in it rather than be turned away.
    if (!SocketCalls::listen(fd, SocketCalls::largestListenQueue())) {
        const int error = SocketCalls::lastError();
        SocketCalls::close(fd);
        m_boundPort = 0;
        throw SocketFailure::systemCall(error, "listen");
    }
    m_listenFd = fd;
    const long descriptorLimit = openFileLimit();
    m_acceptCeiling = descriptorLimit > 0 ? int(
                          descriptorLimit - std::max(descriptorLimit / descriptorsKeptShare, descriptorsKeptAtLeast))
                                          : std::numeric_limits<int>::max();
    m_acceptNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    m_acceptNotifier->setEnabled(!m_devicesHeld);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this,
            [this] { dispatchEvent([this] { acceptPending(); }); });
}

void TServerSocket::holdDevices(bool held)
{
    if (held == m_devicesHeld)
        return;
    m_devicesHeld = held;
    m_readiness.setHeld(held);
    if (m_acceptNotifier && !m_acceptRetry.isActive())
        m_acceptNotifier->setEnabled(!held);
}

void TServerSocket::close()
{
    if (!isActive())
        return;
    while (m_connections.count() > 0)
        m_connections.at(m_connections.count() - 1)->drop(TCustomWinSocket::ServerKey());
    stopListening();
}

void TServerSocket::stopListening()
{
    for (const auto &[fd, peer] : m_acceptedNotListed)
        SocketCalls::close(fd);
    m_acceptedNotListed.clear();
    m_acceptRetry.stop();
    m_acceptNotifier->setEnabled(false);
    m_acceptNotifier->deleteLater();
    m_acceptNotifier = nullptr;
    SocketCalls::close(m_listenFd);
    m_listenFd = -1;
    m_boundPort = 0;
}

int TServerSocket::localPort() const
{
    return m_boundPort > 0 ? m_boundPort : m_port;
}

TCustomWinSocket *TServerSocket::connectionAt(int index) const
{
    if (index < 0 || index >= count())
        throw listIndexOutOfBounds(index);
    return m_connections.at(index);
}

int TServerSocket::firstLivePositionWithPeerAddress(const QString &peerAddress) const
{
    if (peerAddress.isEmpty())
        return count();  // closed connections show no address: none is live
    return m_connections.firstPositionWithPeerAddress(
        peerAddress, [](const TCustomWinSocket &candidate) { return !candidate.peerHasGone(); });
}

int TServerSocket::replyPosition(const TCustomWinSocket &sender) const
{
    if (!sender.isConnected())
        return firstPositionWithPeerAddress(QString());
    // The sender is first among the connections from its address that it
    // itself takes: alone there, it is the answer.
    if (sender.aloneAtItsAddress())
        return sender.listPosition();
    return m_connections.firstPositionWithPeerAddress(
        sender.acceptedPeerAddress(),
        [&sender](const TCustomWinSocket &candidate) { return &candidate == &sender || !candidate.peerHasGone(); });
}

// The system's queue is emptied at every turn, in one quick run of accepts,
// and the devices taken get their connection objects and connect events a
// bounded number a turn: a burst of devices outpaces the console's own work
// per device, and a device the full queue turns away waits a second for its
// next try, while the window must keep its turn.
bool TServerSocket::isAllowed(const SocketCalls::Endpoint &peer) const
{
    if (m_allowedNetworks.empty())
        return true;
    return std::ranges::any_of(m_allowedNetworks,
                               [&peer](const IPv4Network &network) { return network.contains(peer.address); });
}

void TServerSocket::acceptPending()
{
    for (int taken = 0; taken < acceptsPerTurn; ++taken) {
        if (SocketCalls::lowestFreeDescriptor(m_listenFd) >= m_acceptCeiling) {
            pauseAccepting();  // only the kept ones are left
            break;
        }
        SocketCalls::Endpoint peer;
        const int fd = SocketCalls::accept(m_listenFd, peer);
        if (fd >= 0 && !isAllowed(peer)) {
            // Reset, so neither side keeps anything of it.
            SocketCalls::setAbortiveClose(fd);
            SocketCalls::close(fd);
            if (onRefused)
                onRefused(peerAddressText(peer));
            continue;
        }
        if (fd >= 0) {
            m_acceptedNotListed.push_back({fd, peer});
            continue;
        }
        const int error = SocketCalls::lastError();
        if (SocketCalls::peerLeftBeforeAccept(error))
            continue;  // that device gave up before we took it; take the next
        if (SocketCalls::resourceShortage(error))
            pauseAccepting();  // retrying at once would only spin
        break;                 // would block: all taken
    }
    listAccepted();
}

void TServerSocket::listAccepted()
{
    m_listingScheduled = false;
    // Devices left for the next turn are listed then, in order, even when
    // no further device connects to wake the listener.
    struct ScheduleTheRest {
        TServerSocket *server;
        ~ScheduleTheRest()
        {
            if (!server->m_acceptedNotListed.empty() && server->isActive() && !server->m_listingScheduled) {
                server->m_listingScheduled = true;
                QMetaObject::invokeMethod(
                    server, [server = server] { dispatchEvent([server] { server->listAccepted(); }); },
                    Qt::QueuedConnection);
            }
        }
    } scheduleTheRest{this};
    for (int listed = 0; listed < listsPerTurn && !m_acceptedNotListed.empty() && isActive(); ++listed) {
        const auto [fd, peer] = m_acceptedNotListed.front();
        m_acceptedNotListed.pop_front();
        list(fd, peer);
    }
}

void TServerSocket::list(int fd, const SocketCalls::Endpoint &peer)
{
    auto *connection = new TCustomWinSocket(TCustomWinSocket::ServerKey(), this, fd, m_nextConnectionId++,
                                            peerAddressText(peer), peer.port);
    connection->raiseConnectEvent(TCustomWinSocket::ServerKey());
}

void TServerSocket::pauseAccepting()
{
    m_acceptNotifier->setEnabled(false);
    m_acceptRetry.start();
}
