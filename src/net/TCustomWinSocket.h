// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "connection_endpoints.h"
#include "connection_registry.h"
#include "readiness_watch.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

class TServerSocket;

// A read event: the bytes one read took from the system (at most
// TCustomWinSocket::readEventBytes) and when they came.
struct ReceivedBytes {
    using Clock = std::chrono::steady_clock;
    QByteArray bytes;
    Clock::time_point arrivedAt;  // when they reached the machine (see arrival_time.h)
    Clock::time_point readAt;     // when the console read them
};

// What only a connection can show its server to reach the parts it works
// with (see TServerSocket::registry).
class ConnectionKey {
    friend class TCustomWinSocket;
    ConnectionKey() = default;
};

// What a connection's error event reports went wrong.
enum class TErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept };

// One accepted device connection. Owned by its TServerSocket; handlers only
// ever borrow it. It stays a valid object while any handler is working on it,
// even after it was closed and left the connection list.
class TCustomWinSocket : public QObject, private ReadinessWatch::Watcher {
    Q_OBJECT
public:
    // Only the server creates connections, raises their connect event and
    // drops them when it stops listening.
    class ServerKey {
        friend class TServerSocket;
        ServerKey() = default;
    };
    // Lists itself at the end of the server's registry and starts watching
    // fd. Ids grow in the order connections are listed.
    TCustomWinSocket(ServerKey, TServerSocket *server, int fd, std::uint64_t id, QString peerAddress,
                     std::uint16_t peerPort);
    ~TCustomWinSocket() override;
    // The connect event; then, should the system have refused to watch the
    // connection, its error event (a connection nothing watches would never
    // be read).
    void raiseConnectEvent(ServerKey);
    // Closes and leaves the list at once, without a disconnect event.
    void drop(ServerKey);

    // Names this connection for good: never reused, not even after it is gone.
    std::uint64_t id() const { return m_id; }
    // The remote end as dotted-decimal IPv4 text, read once at accept;
    // empty once the connection is closed.
    QString peerAddress() const;
    // The remote end as taken at accept, kept after the close.
    const QString &acceptedPeerAddress() const { return m_listing.peerAddress; }
    // The remote end's port, as taken at accept (kept after the close).
    std::uint16_t peerPort() const { return m_listing.peerPort; }
    bool isConnected() const { return m_fd >= 0; }
    // Both ends, for a capture of the connection; none once it is closed.
    // The device's end is the one taken at accept: a device that resets at
    // once has no peer left to ask for.
    std::optional<ConnectionEndpoints> endpoints() const;
    // Its position in the connection list; -1 once released.
    int listPosition() const { return m_listing.position; }
    // Listed, and the only listed connection from its address.
    bool aloneAtItsAddress() const { return m_listing.aloneAtAddress; }

    // The most one read event carries: the console's receive buffer.
    static constexpr int readEventBytes = 1024;

    // What the system knows and the console may not have heard yet: the
    // device reset the connection, or closed its end. A connection the
    // console still lists may be in this state until its readiness is
    // served; false once the connection is closed.
    bool peerHasGone() const;

    // Sends the bytes in order. What the system cannot take at once is kept
    // and sent as soon as it can, so a device never sees half a frame
    // followed by the next one. Nothing happens on a closed connection. A
    // refused send raises the error event first; then the connection is
    // closed; unless the handler cleared the error code, the system error is
    // thrown as a Failure.
    // True when some of the bytes may reach the device: the system took
    // some, or they wait their turn. False when none can: the connection
    // was closed already, or the system refused the first byte and the
    // connection is gone.
    bool send(QByteArrayView bytes);

    // Raises the disconnect event and releases the connection on a later turn
    // of the event loop. Does nothing when already closed.
    void close();
    // As close(), but the system resets the connection (SO_LINGER 0)
    // instead of ending it in order: the device sees ECONNRESET, and bytes
    // not yet taken by the device are thrown away.
    void reset();

    int unsentByteCount() const { return int(m_unsent.size()); }

private:
    // The one thing that keeps a connection alive. Every entry point that
    // runs a handler on it holds one; a connection is handed to deleteLater
    // once it has left the list and no one holds it, whichever of the two
    // comes last.
    class InUse {
    public:
        explicit InUse(TCustomWinSocket *socket);
        ~InUse();
        InUse(const InUse &) = delete;
        InUse &operator=(const InUse &) = delete;

    private:
        TCustomWinSocket *m_socket;
    };

    void serveReadiness(ReadinessWatch::Readiness ready, const ReadinessWatch::Turn &turn) override;
    // The connection's error, as a refused change is (raiseSystemCallError).
    void watchRefused(int error, const char *call) override;
    // Runs read events while bytes keep waiting, within the turn's bounds.
    void onReadable(const ReadinessWatch::Turn &turn);
    void onWritable();
    bool readOrClose(const ReadinessWatch::Turn &turn);
    void raiseReadEvent(const ReceivedBytes &received);
    struct WriteOutcome {
        qsizetype written = 0;
        int error = 0;  // the system's refusal; nothing is kept then
    };
    WriteOutcome writeUnsent();
    // Asks the system to watch for reads and writes as given, when that
    // differs from what it was asked last. A refusal is the connection's
    // error (see raiseSystemCallError).
    void watch(bool reads, bool writes);
    void closeDescriptor();
    void leaveList();
    void raiseErrorEvent(TErrorEvent kind, int errorCode, int &reportedCode);
    void raiseSystemCallError(TErrorEvent kind, int errorCode, const char *api);
    void raiseAsynchronousError(TErrorEvent kind, int errorCode);

    // Its server is its parent object; its events are raised through the
    // server's handlers.
    TServerSocket *server() const;

    // Ordered so that the small members share a word: with ten thousand
    // devices every byte here counts ten thousand times.
    std::uint64_t m_id;
    std::uint64_t m_watchSerial;
    ConnectionRegistry::Listing m_listing;
    QByteArray m_unsent;
    int m_fd;
    int m_watchError;  // the system refused to watch it at accept (its error number); 0 otherwise
    // Guards on the stack: a few for each nested run of pending events,
    // whose depth is capped (pendingEventsNestingLimit()).
    std::uint16_t m_handlersInside = 0;
    bool m_watchingReads = true;
    bool m_watchingWrites = false;  // as the system was last asked
    // Its read handler runs further up the stack: what the system holds now
    // waits for it to return, so a device's bytes are handled in order.
    bool m_inReadEvent = false;
};
