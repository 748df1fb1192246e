// SPDX-License-Identifier: GPL-3.0-or-later
#include "TServerSocket.h"

#include "arrival_time.h"
#include "event_dispatch.h"
#include "ipv4_text.h"
#include "process_limits.h"
#include "socket_failure.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstring>
#include <limits>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The system's largest queue: a site's worth of devices reconnecting at once
// must wait in it rather than be turned away.
constexpr int listenQueueLength = SOMAXCONN;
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

// The descriptor the next accept would get (the system hands out the lowest
// free one), or INT_MAX when none is free; found by duplicating one that is
// open.
int lowestFreeDescriptor(int openDescriptor)
{
    const int probe = ::fcntl(openDescriptor, F_DUPFD_CLOEXEC, 0);
    if (probe < 0)
        return std::numeric_limits<int>::max();
    ::close(probe);
    return probe;
}

QString peerAddressText(const sockaddr_in &address)
{
    IPv4Address bytes;
    std::memcpy(bytes.data(), &address.sin_addr.s_addr, bytes.size());  // both in network order
    return dottedDecimal(bytes);
}

bool isResourceShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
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
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw SocketFailure::cannotCreateSocket();
    // Lets a restarted listener take its port back while old connections
    // linger in TIME_WAIT; Linux still refuses a port another socket listens on.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // An urgent byte is taken in line with the rest: a device's bytes are all
    // data here, and left out of line it would mark the socket readable while
    // no ordinary read can take it. Set on the listener, so that connections
    // inherit it from their first byte on, even one that sends before it is
    // accepted.
    const int inLine = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &inLine, sizeof inLine);
    // Likewise the receive stamps, by which an answer is timed from when the
    // report came rather than from when the console got to it.
    ArrivalTime::stampReceivedBytes(fd);

    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = m_bindAddress ? htonl(hostOrder(*m_bindAddress)) : htonl(INADDR_ANY);
    address.sin_port = htons(quint16(m_port));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0) {
        const int error = errno;
        ::close(fd);
        throw SocketFailure::systemCall(error, "bind");
    }
    // Known from the bind on, so that onListen can already name a port the
    // system chose.
    sockaddr_in bound = {};
    socklen_t boundLength = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &boundLength) == 0)
        m_boundPort = ntohs(bound.sin_port);
    try {
        if (onListen)
            onListen();
    } catch (...) {
        ::close(fd);
        m_boundPort = 0;
        throw;
    }
    if (::listen(fd, listenQueueLength) < 0) {
        const int error = errno;
        ::close(fd);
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
    for (const auto &[fd, address] : m_acceptedNotListed)
        ::close(fd);
    m_acceptedNotListed.clear();
    m_acceptRetry.stop();
    m_acceptNotifier->setEnabled(false);
    m_acceptNotifier->deleteLater();
    m_acceptNotifier = nullptr;
    ::close(m_listenFd);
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
    return m_connections.firstPositionWithPeerAddress(
        sender.acceptedPeerAddress(),
        [&sender](const TCustomWinSocket &candidate) { return &candidate == &sender || !candidate.peerHasGone(); });
}

// The system's queue is emptied at every turn, in one quick run of accepts,
// and the devices taken get their connection objects and connect events a
// bounded number a turn: a burst of devices outpaces the console's own work
// per device, and a device the full queue turns away waits a second for its
// next try, while the window must keep its turn.
bool TServerSocket::isAllowed(const sockaddr_in &address) const
{
    if (m_allowedNetworks.empty())
        return true;
    const std::uint32_t peer = ntohl(address.sin_addr.s_addr);
    return std::ranges::any_of(m_allowedNetworks,
                               [peer](const IPv4Network &network) { return network.contains(peer); });
}

void TServerSocket::acceptPending()
{
    for (int taken = 0; taken < acceptsPerTurn; ++taken) {
        if (lowestFreeDescriptor(m_listenFd) >= m_acceptCeiling) {
            pauseAccepting();  // only the kept ones are left
            break;
        }
        sockaddr_in address = {};
        socklen_t length = sizeof address;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0 && !isAllowed(address)) {
            // Reset, so neither side keeps anything of it.
            const linger abort{1, 0};
            (void)::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            ::close(fd);
            if (onRefused)
                onRefused(peerAddressText(address));
            continue;
        }
        if (fd >= 0) {
            m_acceptedNotListed.push_back({fd, address});
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
            continue;  // that device gave up before we took it; take the next
        if (isResourceShortage(errno))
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
        const auto [fd, address] = m_acceptedNotListed.front();
        m_acceptedNotListed.pop_front();
        list(fd, address);
    }
}

void TServerSocket::list(int fd, const sockaddr_in &address)
{
    auto *connection = new TCustomWinSocket(TCustomWinSocket::ServerKey(), this, fd, m_nextConnectionId++,
                                            peerAddressText(address), ntohs(address.sin_port));
    connection->raiseConnectEvent(TCustomWinSocket::ServerKey());
}

void TServerSocket::pauseAccepting()
{
    m_acceptNotifier->setEnabled(false);
    m_acceptRetry.start();
}
