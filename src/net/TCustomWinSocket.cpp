// SPDX-License-Identifier: GPL-3.0-or-later
#include "TCustomWinSocket.h"

#include "ipv4_text.h"

#include "TServerSocket.h"
#include "arrival_time.h"
#include "event_dispatch.h"
#include "socket_calls.h"
#include "socket_failure.h"

#include <utility>

TCustomWinSocket::InUse::InUse(TCustomWinSocket *socket) : m_socket(socket)
{
    ++m_socket->m_handlersInside;
}

TCustomWinSocket::InUse::~InUse()
{
    if (--m_socket->m_handlersInside == 0 && m_socket->m_listing.position < 0)
        m_socket->deleteLater();
}

TCustomWinSocket::TCustomWinSocket(ServerKey, TServerSocket *server, int fd, std::uint64_t id, QString peerAddress,
                                   std::uint16_t peerPort)
    : QObject(server), m_id(id), m_listing{this, std::move(peerAddress), -1, peerPort}, m_fd(fd)
{
    const ReadinessWatch::Added watched = server->readinessWatch(ConnectionKey()).add(fd, this);
    m_watchSerial = watched.serial;
    m_watchError = watched.error;
    server->registry(ConnectionKey()).append(m_listing);
}

TServerSocket *TCustomWinSocket::server() const
{
    return static_cast<TServerSocket *>(parent());
}

TCustomWinSocket::~TCustomWinSocket()
{
    closeDescriptor();
}

void TCustomWinSocket::raiseConnectEvent(ServerKey)
{
    InUse inUse(this);
    if (server()->onClientConnect)
        server()->onClientConnect(this);
    if (m_watchError != 0 && isConnected())
        raiseSystemCallError(TErrorEvent::eeGeneral, std::exchange(m_watchError, 0), ReadinessWatch::registrationCall);
}

void TCustomWinSocket::drop(ServerKey)
{
    closeDescriptor();
    leaveList();
}

QString TCustomWinSocket::peerAddress() const
{
    return isConnected() ? m_listing.peerAddress : QString();
}

std::optional<ConnectionEndpoints> TCustomWinSocket::endpoints() const
{
    if (!isConnected())
        return std::nullopt;
    const std::optional<IPv4Address> peer = parseDottedDecimal(m_listing.peerAddress);
    const std::optional<SocketCalls::Endpoint> local = SocketCalls::localEndpoint(m_fd);
    if (!peer || !local)
        return std::nullopt;
    const std::uint32_t peerAddress = std::uint32_t((*peer)[0]) << 24 | std::uint32_t((*peer)[1]) << 16
                                    | std::uint32_t((*peer)[2]) << 8 | (*peer)[3];
    return ConnectionEndpoints{peerAddress, m_listing.peerPort, local->address, local->port};
}

bool TCustomWinSocket::peerHasGone() const
{
    return isConnected() && SocketCalls::peerHasGone(m_fd);
}

bool TCustomWinSocket::send(QByteArrayView bytes)
{
    if (!isConnected() || bytes.isEmpty())
        return false;
    InUse inUse(this);
    const bool queueWasEmpty = m_unsent.isEmpty();
    m_unsent.append(bytes.data(), bytes.size());
    if (!queueWasEmpty)
        return true;  // the write notifier sends it after what is already waiting
    const WriteOutcome outcome = writeUnsent();
    if (outcome.error == 0)
        return true;
    raiseSystemCallError(TErrorEvent::eeSend, outcome.error, "send");
    return outcome.written > 0;
}

TCustomWinSocket::WriteOutcome TCustomWinSocket::writeUnsent()
{
    WriteOutcome outcome;
    while (!m_unsent.isEmpty()) {
        const std::ptrdiff_t sent = SocketCalls::send(m_fd, m_unsent.constData(), std::size_t(m_unsent.size()));
        if (sent > 0) {
            m_unsent.remove(0, sent);
            outcome.written += sent;
            continue;
        }
        const int error = sent < 0 ? SocketCalls::lastError() : 0;
        if (sent < 0 && SocketCalls::interrupted(error))
            continue;
        if (sent < 0 && !SocketCalls::wouldBlock(error)) {
            outcome.error = error;
            m_unsent.clear();
            break;
        }
        break;
    }
    if (outcome.error == 0)
        watch(m_watchingReads, !m_unsent.isEmpty());
    return outcome;
}

void TCustomWinSocket::serveReadiness(ReadinessWatch::Readiness ready, const ReadinessWatch::Turn &turn)
{
    InUse inUse(this);
    if (ready.writable)
        onWritable();
    if (ready.readable)
        onReadable(turn);
}

void TCustomWinSocket::watchRefused(int error, const char *call)
{
    InUse inUse(this);
    dispatchEvent([this, error, call] {
        if (isConnected())
            raiseSystemCallError(TErrorEvent::eeGeneral, error, call);
    });
}

void TCustomWinSocket::watch(bool reads, bool writes)
{
    if (!isConnected() || (reads == m_watchingReads && writes == m_watchingWrites))
        return;
    m_watchingReads = reads;
    m_watchingWrites = writes;
    if (const int error = server()->readinessWatch(ConnectionKey()).change(m_watchSerial, m_fd, reads, writes))
        raiseSystemCallError(TErrorEvent::eeGeneral, error, ReadinessWatch::registrationCall);
}

void TCustomWinSocket::onWritable()
{
    dispatchEvent([this] {
        if (!isConnected())
            return;
        // The rest of an earlier send: a refusal now comes with a readiness
        // notification, so only the handler decides what happens.
        if (const int error = writeUnsent().error)
            raiseAsynchronousError(TErrorEvent::eeSend, error);
    });
}

void TCustomWinSocket::onReadable(const ReadinessWatch::Turn &turn)
{
    // Several read events in a row while a device has more than one read's
    // worth waiting; the bounds leave room for the other devices, the timer
    // and the window. The first always runs.
    for (int readEvents = 0; readEvents < turn.readEventsPerWatcher && isConnected() && m_watchingReads
                             && (readEvents == 0 || turn.hasTimeLeft());
         ++readEvents) {
        bool readMore = false;
        dispatchEvent([this, &turn, &readMore] { readMore = readOrClose(turn); });
        if (!readMore)
            break;
    }
}

// Readable means bytes are waiting, or the device closed (in order or by
// reset): one read tells which, and what it took is its read event. True
// when more may be waiting: the read took all an event carries (a shorter
// one took all there was, up to an urgent mark at most, which the watch
// reports again).
bool TCustomWinSocket::readOrClose(const ReadinessWatch::Turn &turn)
{
    if (!isConnected() || !m_watchingReads || m_inReadEvent)
        return false;
    char buffer[readEventBytes];
    ArrivalTime::Read read;
    int error = 0;
    do {
        read = ArrivalTime::receive(m_fd, buffer, sizeof buffer, turn.readyAt);
        error = read.count < 0 ? SocketCalls::lastError() : 0;
    } while (read.count < 0 && SocketCalls::interrupted(error));
    if (read.count > 0) {
        raiseReadEvent({QByteArray(buffer, qsizetype(read.count)), read.arrivedAt, ReceivedBytes::Clock::now()});
        return read.count == readEventBytes;
    }
    if (read.count < 0 && SocketCalls::wouldBlock(error))
        return false;
    // The close notification comes once; whatever the handler decides, the
    // descriptor must not wake us for reading again.
    watch(false, !m_unsent.isEmpty());
    if (!isConnected())
        return false;  // the system refused even that, and the connection went with it
    if (error == 0)
        close();
    else
        raiseAsynchronousError(TErrorEvent::eeDisconnect, error);
    return false;
}

void TCustomWinSocket::raiseReadEvent(const ReceivedBytes &received)
{
    if (!server()->onClientRead)
        return;
    m_inReadEvent = true;
    struct Leave {
        bool &inside;
        ~Leave() { inside = false; }
    } leave{m_inReadEvent};
    server()->onClientRead(this, received);
}

void TCustomWinSocket::reset()
{
    if (!isConnected())
        return;
    SocketCalls::setAbortiveClose(m_fd);
    close();
}

void TCustomWinSocket::close()
{
    if (!isConnected())
        return;
    InUse inUse(this);
    closeDescriptor();
    if (server()->onClientDisconnect)
        server()->onClientDisconnect(this);
    // Listed until a later turn, so that positions do not shift under a
    // handler still running. Dropped with the connection should it be
    // deleted first (its server stopped listening meanwhile).
    QMetaObject::invokeMethod(
        this, [this] { leaveList(); }, Qt::QueuedConnection);
}

void TCustomWinSocket::closeDescriptor()
{
    if (m_fd < 0)
        return;
    server()->readinessWatch(ConnectionKey()).remove(m_watchSerial, m_fd);
    SocketCalls::close(m_fd);
    m_fd = -1;
    m_unsent.clear();
}

void TCustomWinSocket::leaveList()
{
    if (m_listing.position < 0)
        return;
    const int position = m_listing.position;
    server()->registry(ConnectionKey()).remove(m_listing);
    if (server()->onClientUnlisted)
        server()->onClientUnlisted(m_id, position);
    if (m_handlersInside == 0)
        deleteLater();
}

// Raises the error event. Should the handler fail before it closed a
// connection the system has already torn down, the connection is closed
// anyway (its disconnect event included) before the failure travels on: left
// listed, it would keep its descriptor for ever and, as the first connection
// from its address, take the replies meant for the device's next connection.
void TCustomWinSocket::raiseErrorEvent(TErrorEvent kind, int errorCode, int &reportedCode)
{
    reportedCode = errorCode;
    if (!server()->onClientError)
        return;
    try {
        server()->onClientError(this, kind, reportedCode);
    } catch (...) {
        // After any error but a moment's shortage of memory the system
        // has torn the connection down.
        if (!SocketCalls::leavesConnectionUsable(errorCode))
            close();
        throw;
    }
}

// A call the system refused: the handler hears of it first, then the
// connection is closed if the handler left it open, then the error is
// reported unless the handler cleared it.
void TCustomWinSocket::raiseSystemCallError(TErrorEvent kind, int errorCode, const char *api)
{
    int reportedCode = errorCode;
    raiseErrorEvent(kind, errorCode, reportedCode);
    close();
    if (reportedCode != 0)
        throw SocketFailure::systemCall(reportedCode, api);
}

// An error that came with a readiness notification: the notification is
// dropped and only the handler closes the connection.
void TCustomWinSocket::raiseAsynchronousError(TErrorEvent kind, int errorCode)
{
    int reportedCode = errorCode;
    raiseErrorEvent(kind, errorCode, reportedCode);
    if (reportedCode != 0)
        throw SocketFailure::asynchronous(reportedCode);
}
