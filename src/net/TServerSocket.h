// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TCustomWinSocket.h"
#include "connection_registry.h"
#include "ipv4_network.h"
#include "readiness_watch.h"
#include "socket_calls.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>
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
    // The local address open() binds: every one (the default), or one.
    // Taken at the next open().
    void setBindAddress(std::optional<IPv4Address> address) { m_bindAddress = address; }
    // The networks devices may connect from; none set: every one. A device
    // from elsewhere is reset at accept, before any event or list entry,
    // and only told to onRefused.
    void setAllowedNetworks(std::vector<IPv4Network> networks) { m_allowedNetworks = std::move(networks); }
    // Creates the socket, binds every local IPv4 address on port(), raises
    // onListen, then listens with the system's largest queue (SOMAXCONN).
    // Does nothing when listening.
    void open();
    // Releases every connection, newest first, without disconnect events,
    // then stops listening. Does nothing when inactive.
    void close();

    // The port actually bound, from the bind on (onListen included); differs
    // from port() only for port 0.
    int localPort() const;

    int count() const { return m_connections.count(); }
    // Throws "List index out of bounds (%d)" outside 0..count()-1.
    TCustomWinSocket *connectionAt(int index) const;

    // The first position whose connection's peer address equals the given
    // one, or count() when none does. The same answer as comparing every
    // listed connection in order, without visiting them.
    int firstPositionWithPeerAddress(const QString &peerAddress) const
    {
        return m_connections.firstPositionWithPeerAddress(peerAddress);
    }
    // The first position from the address whose connection the system does
    // not already know its device reset or closed (peerHasGone), or count()
    // when there is none: the device as it is reached by its address.
    int firstLivePositionWithPeerAddress(const QString &peerAddress) const;
    // Where bytes read from `sender` are answered: the first listed
    // connection from its address, passing over any the system already
    // knows its device reset or closed (peerHasGone), so a device that
    // reconnects at once is answered on its new connection, not its dying
    // one. The sender itself ends the search. A closed sender, whose
    // address reads empty, is looked up as firstPositionWithPeerAddress does.
    int replyPosition(const TCustomWinSocket &sender) const;

    std::function<void()> onListen;
    std::function<void(TCustomWinSocket *)> onClientConnect;
    std::function<void(TCustomWinSocket *)> onClientDisconnect;
    // A read event: the bytes read for it, and when they came.
    std::function<void(TCustomWinSocket *, const ReceivedBytes &)> onClientRead;
    // The handler may change errorCode; 0 means "handled, report nothing".
    std::function<void(TCustomWinSocket *, TErrorEvent, int &errorCode)> onClientError;
    // A device the allowed networks do not hold was turned away (its
    // connection reset and gone already).
    std::function<void(const QString &peerAddress)> onRefused;
    // A connection left the list from `position`: every one listed after it
    // moved down by one. Must not throw (it is told from a release).
    std::function<void(std::uint64_t id, int position)> onClientUnlisted;

    // The list a connection of this server is in and the watch that serves
    // it, for the connection alone (only it can make the key).
    ConnectionRegistry &registry(ConnectionKey) { return m_connections; }
    ReadinessWatch &readinessWatch(ConnectionKey) { return m_readiness; }

    // While held, no connection is read, written or accepted: devices wait
    // in the system (their bytes in its buffers, new ones in the listen
    // queue), and nothing is lost. For a reader of the console's output that
    // cannot keep up.
    void holdDevices(bool held);
    bool devicesHeld() const { return m_devicesHeld; }

    // True while accepting is paused after the system ran out of resources,
    // or the devices took all but the descriptors kept for the program.
    bool isAcceptPaused() const { return m_acceptRetry.isActive(); }

private:
    void acceptPending();
    void listAccepted();
    void list(int fd, const SocketCalls::Endpoint &peer);
    void pauseAccepting();
    bool isAllowed(const SocketCalls::Endpoint &peer) const;
    void stopListening();

    int m_port = 0;
    std::optional<IPv4Address> m_bindAddress;
    std::vector<IPv4Network> m_allowedNetworks;
    int m_listenFd = -1;
    int m_boundPort = 0;  // 0 while nothing is bound
    QSocketNotifier *m_acceptNotifier = nullptr;
    QTimer m_acceptRetry;
    std::deque<std::pair<int, SocketCalls::Endpoint>> m_acceptedNotListed;  // taken from the system, not yet listed
    int m_acceptCeiling = 0;  // accepting pauses while the lowest free descriptor is this high
    bool m_listingScheduled = false;
    std::uint64_t m_nextConnectionId = 1;
    bool m_devicesHeld = false;

    // Held from the listener's creation on, so the own-address lookup's
    // start-up and clean-up of Winsock never touch the listener's.
    SocketCalls::LibraryUse m_socketLibrary;
    // Connections refer to both; close() leaves none listed or watched, so
    // those deleted after these members (as children) no longer touch them.
    ReadinessWatch m_readiness;
    ConnectionRegistry m_connections;
};
