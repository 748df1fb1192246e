#pragma once

#include "TCustomWinSocket.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <netinet/in.h>
#include <functional>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

// The listener devices connect to, and the ordered list of live connections
// that every command addresses by position.
//
// Events are plain callbacks rather than signals because a handler's Failure
// must travel back into the operation that raised the event (a send whose
// error handler fails ends the command that sent). Each event runs on the
// thread of the event loop; an event raised from the loop itself is wrapped
// by dispatchEvent().
class TServerSocket : public QObject {
    Q_OBJECT
public:
    explicit TServerSocket(QObject *parent = nullptr);
    ~TServerSocket() override;

    int port() const { return m_port; }
    // Free to change while inactive; while listening only the same value is
    // accepted.
    void setPort(int port);

    bool isActive() const { return m_listenFd >= 0; }
    // Creates the socket, binds every local IPv4 address on port(), raises
    // onListen, then listens with the system's largest queue (SOMAXCONN).
    // Does nothing when listening.
    void open();
    // Releases every connection, newest first, without disconnect events,
    // then stops listening. Does nothing when inactive.
    void close();

    // The port actually bound (differs from port() only for port 0).
    int localPort() const;

    int count() const { return int(m_connections.size()); }
    // Throws "List index out of bounds (%d)" outside 0..count()-1.
    TCustomWinSocket *connectionAt(int index) const;

    // The first position whose connection's peer address equals the given
    // one, or count() when none does. The same answer as comparing every
    // listed connection in order, without visiting them.
    int firstPositionWithPeerAddress(const QString &peerAddress) const;

    std::function<void()> onListen;
    std::function<void(TCustomWinSocket *)> onClientConnect;
    std::function<void(TCustomWinSocket *)> onClientDisconnect;
    std::function<void(TCustomWinSocket *)> onClientRead;
    // The handler may change errorCode; 0 means "handled, report nothing".
    std::function<void(TCustomWinSocket *, TErrorEvent, int &errorCode)> onClientError;

    // True while accepting is paused after the system ran out of resources,
    // or the devices took all but the descriptors kept for the program.
    bool isAcceptPaused() const { return m_acceptRetry.isActive(); }

private:
    friend class TCustomWinSocket;

    // Every connection is watched through one epoll descriptor, so a wake-up
    // costs in proportion to the connections that are ready, not to those
    // connected.
    void watch(TCustomWinSocket *connection);
    void updateWatch(TCustomWinSocket *connection);
    void stopWatching(TCustomWinSocket *connection);
    void serveReadyConnections();

    void acceptPending();
    void listAccepted();
    void list(int fd, const sockaddr_in &address);
    void pauseAccepting();
    void stopListening();
    void scheduleRelease(TCustomWinSocket *connection);
    void release(TCustomWinSocket *connection);

    void renumberFrom(std::size_t position);

    int m_port = 0;
    int m_listenFd = -1;
    QSocketNotifier *m_acceptNotifier = nullptr;
    QTimer m_acceptRetry;
    std::vector<TCustomWinSocket *> m_connections;
    std::deque<std::pair<int, sockaddr_in>> m_acceptedNotListed;  // taken from the system, not yet listed
    int m_acceptCeiling = 0;  // accepting pauses while the lowest free descriptor is this high
    bool m_listingScheduled = false;

    int m_readinessFd = -1;
    QSocketNotifier *m_readinessNotifier = nullptr;
    std::uint64_t m_nextSerial = 1;
    std::unordered_map<std::uint64_t, TCustomWinSocket *> m_watched;  // by serial
    // Listed connections by peer address, in list order.
    QHash<QString, std::vector<TCustomWinSocket *>> m_listedByAddress;
};
