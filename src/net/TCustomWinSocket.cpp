// SPDX-License-Identifier: GPL-3.0-or-later
#include "TCustomWinSocket.h"

#include "ipv4_text.h"

#include "TServerSocket.h"
#include "event_dispatch.h"
#include "socket_calls.h"
#include "socket_failure.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// The bytes a read event offers its handler, taken from the system just
// before the event (a read that takes nothing is the device's close). Read
// events nest, handlers letting pending events run, so each offer keeps the
// one it interrupted.
struct ReadOffer {
    const TCustomWinSocket *socket;
    const char *bytes;
    int count;
    ReadOffer *interrupted;
};
// Connections are served on the thread of their event loop.
thread_local ReadOffer *innermostOffer = nullptr;

ReadOffer *offerTo(const TCustomWinSocket *socket)
{
    for (ReadOffer *offer = innermostOffer; offer; offer = offer->interrupted) {
        if (offer->socket == socket)
            return offer;
    }
    return nullptr;
}
}  // namespace

TCustomWinSocket::InUse::InUse(TCustomWinSocket *socket) : m_socket(socket)
{
    ++m_socket->m_handlersInside;
}

TCustomWinSocket::InUse::~InUse()
{
    if (--m_socket->m_handlersInside == 0 && m_socket->m_listing.position < 0)
        m_socket->deleteLater();
}

TCustomWinSocket::TCustomWinSocket(ServerKey, TServerSocket *server, int fd, QString peerAddress,
                                   std::uint16_t peerPort)
    : QObject(server),
      m_watchSerial(server->readinessWatch(ConnectionKey()).add(fd, this)),
      m_listing{this, std::move(peerAddress), -1, peerPort},
      m_fd(fd)
{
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

std::optional<TCustomWinSocket::Endpoints> TCustomWinSocket::endpoints() const
{
    if (!isConnected())
        return std::nullopt;
    const std::optional<IPv4Address> peer = parseDottedDecimal(m_listing.peerAddress);
    const std::optional<SocketCalls::Endpoint> local = SocketCalls::localEndpoint(m_fd);
    if (!peer || !local)
        return std::nullopt;
    const std::uint32_t peerAddress = std::uint32_t((*peer)[0]) << 24 | std::uint32_t((*peer)[1]) << 16
                                    | std::uint32_t((*peer)[2]) << 8 | (*peer)[3];
    return Endpoints{peerAddress, m_listing.peerPort, local->address, local->port};
}

int TCustomWinSocket::bytesWaiting() const
{
    if (!isConnected())
        return 0;
    if (const ReadOffer *offer = offerTo(this))
        return offer->count;
    int waiting = SocketCalls::bytesReadable(m_fd);
    if (waiting < 0)
        return 0;
    if (m_untaken)
        waiting += int(m_untaken->size());
    if (waiting > 0)
        return waiting;
    // The count can stop short of bytes a read returns (at an urgent mark).
    // Never answer "none" while a read would take something: a reader woken
    // for those bytes would otherwise read nothing, again and again.
    return SocketCalls::hasBytesToTake(m_fd) ? 1 : 0;
}

int TCustomWinSocket::receive(char *buffer, int maxCount)
{
    if (!isConnected() || maxCount <= 0)
        return 0;
    if (const int taken = takeOffered(buffer, maxCount))
        return taken;
    InUse inUse(this);
    for (;;) {
        const int received = SocketCalls::receive(m_fd, buffer, maxCount);
        if (received >= 0)
            return received;
        const int error = SocketCalls::lastError();
        if (SocketCalls::interrupted(error))
            continue;
        if (SocketCalls::wouldBlock(error))
            return 0;
        raiseSystemCallError(TErrorEvent::eeReceive, error, "recv");
        return -1;
    }
}

// From the read event's offer, or outside one from what an earlier one left.
int TCustomWinSocket::takeOffered(char *buffer, int maxCount)
{
    if (ReadOffer *offer = offerTo(this)) {
        const int taken = std::min(maxCount, offer->count);
        std::memcpy(buffer, offer->bytes, std::size_t(taken));
        offer->bytes += taken;
        offer->count -= taken;
        return taken;
    }
    if (!m_untaken)
        return 0;
    const int taken = std::min(maxCount, int(m_untaken->size()));
    std::memcpy(buffer, m_untaken->constData(), std::size_t(taken));
    m_untaken->remove(0, taken);
    return taken;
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

void TCustomWinSocket::watch(bool reads, bool writes)
{
    if (!isConnected() || (reads == m_watchingReads && writes == m_watchingWrites))
        return;
    m_watchingReads = reads;
    m_watchingWrites = writes;
    server()->readinessWatch(ConnectionKey()).change(m_watchSerial, m_fd, reads, writes);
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
        dispatchEvent([this, &readMore] { readMore = readOrClose(); });
        if (!readMore)
            break;
    }
    // The system does not know of bytes we took and a handler left.
    if (isConnected() && m_untaken && !m_untaken->isEmpty())
        server()->readinessWatch(ConnectionKey()).serveAgain(m_watchSerial);
}

// Readable means bytes are waiting, or the device closed (in order or by
// reset): one read tells which, and what it took is offered to a read
// event. True when more may be waiting: the read took all an event offers
// (a shorter one took all there was, up to an urgent mark at most, which
// the watch reports again), or the handler left some.
bool TCustomWinSocket::readOrClose()
{
    // A handler further up the stack has not taken its offer yet: what the
    // system holds now comes after it.
    if (!isConnected() || !m_watchingReads || offerTo(this))
        return false;
    if (m_untaken && !m_untaken->isEmpty()) {
        const QByteArray untaken = std::exchange(*m_untaken, QByteArray());
        return offer(untaken.constData(), int(untaken.size()));
    }
    char buffer[readEventBytes];
    int received = 0;
    int error = 0;
    do {
        received = SocketCalls::receive(m_fd, buffer, int(sizeof buffer));
        error = received < 0 ? SocketCalls::lastError() : 0;
    } while (received < 0 && SocketCalls::interrupted(error));
    if (received > 0)
        return offer(buffer, received) || received == readEventBytes;
    if (received < 0 && SocketCalls::wouldBlock(error))
        return false;
    // The close notification comes once; whatever the handler decides, the
    // descriptor must not wake us for reading again.
    watch(false, !m_unsent.isEmpty());
    if (error == 0)
        close();
    else
        raiseAsynchronousError(TErrorEvent::eeDisconnect, error);
    return false;
}

// Raises the read event for bytes taken from the system. True when its
// handler left some, kept for the next.
bool TCustomWinSocket::offer(const char *bytes, int count)
{
    ReadOffer offered{this, bytes, count, innermostOffer};
    innermostOffer = &offered;
    const auto keepTheRest = [&] {
        innermostOffer = offered.interrupted;
        keepUntaken(offered.bytes, offered.count);
    };
    try {
        if (server()->onClientRead)
            server()->onClientRead(this);
    } catch (...) {
        keepTheRest();
        throw;
    }
    keepTheRest();
    return offered.count > 0;
}

void TCustomWinSocket::keepUntaken(const char *bytes, int count)
{
    if (count == 0 || !isConnected())
        return;
    if (!m_untaken)
        m_untaken = std::make_unique<QByteArray>();
    m_untaken->append(bytes, count);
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
    m_untaken.reset();
}

void TCustomWinSocket::leaveList()
{
    if (m_listing.position < 0)
        return;
    server()->registry(ConnectionKey()).remove(m_listing);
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
