#include "TServerSocket.h"

#include "event_dispatch.h"

#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The system's largest queue: a site's worth of devices reconnecting at once
// must wait in it rather than be turned away.
constexpr int listenQueueLength = SOMAXCONN;
// Connections taken per readiness notification, so a burst of devices cannot
// keep the window from repainting; the rest come on the next turn.
constexpr int acceptsPerTurn = 64;
constexpr int acceptRetryMs = 100;

QString dottedDecimal(const sockaddr_in &address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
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
        if (m_acceptNotifier)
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

    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(quint16(m_port));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) < 0) {
        const int error = errno;
        ::close(fd);
        throw SocketFailure::systemCall(error, "bind");
    }
    try {
        if (onListen)
            onListen();
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::listen(fd, listenQueueLength) < 0) {
        const int error = errno;
        ::close(fd);
        throw SocketFailure::systemCall(error, "listen");
    }
    m_listenFd = fd;
    m_acceptNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, [this] { dispatchEvent([this] { acceptPending(); }); });
}

void TServerSocket::close()
{
    if (!isActive())
        return;
    while (!m_connections.empty()) {
        TCustomWinSocket *newest = m_connections.back();
        newest->closeDescriptor();
        release(newest);
    }
    stopListening();
}

void TServerSocket::stopListening()
{
    m_acceptRetry.stop();
    m_acceptNotifier->setEnabled(false);
    m_acceptNotifier->deleteLater();
    m_acceptNotifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
}

int TServerSocket::localPort() const
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    if (!isActive() || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) < 0)
        return m_port;
    return ntohs(address.sin_port);
}

TCustomWinSocket *TServerSocket::connectionAt(int index) const
{
    if (index < 0 || index >= count())
        throw listIndexOutOfBounds(index);
    return m_connections[std::size_t(index)];
}

void TServerSocket::acceptPending()
{
    for (int accepted = 0; accepted < acceptsPerTurn && isActive(); ++accepted) {
        sockaddr_in address = {};
        socklen_t length = sizeof address;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;  // that device gave up before we took it; take the next
            if (isResourceShortage(errno))
                pauseAccepting();  // retrying at once would only spin
            return;  // would block: all taken
        }
        // An urgent byte is taken in line with the rest: a device's bytes are
        // all data here, and left out of line it would mark the socket
        // readable while no ordinary read can take it.
        const int inLine = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &inLine, sizeof inLine);
        auto *connection = new TCustomWinSocket(this, fd, dottedDecimal(address));
        m_connections.push_back(connection);
        TCustomWinSocket::InUse inUse(connection);
        if (onClientConnect)
            onClientConnect(connection);
    }
}

void TServerSocket::pauseAccepting()
{
    m_acceptNotifier->setEnabled(false);
    m_acceptRetry.start();
}

// A closed connection stays listed until a later turn of the event loop, so
// positions do not shift under a handler that is still running.
void TServerSocket::scheduleRelease(TCustomWinSocket *connection)
{
    QMetaObject::invokeMethod(
        this, [this, connection = QPointer<TCustomWinSocket>(connection)] {
            if (connection)
                release(connection);
        },
        Qt::QueuedConnection);
}

void TServerSocket::release(TCustomWinSocket *connection)
{
    const auto listed = std::find(m_connections.begin(), m_connections.end(), connection);
    if (listed == m_connections.end())
        return;  // already released (the listener was closed meanwhile)
    m_connections.erase(listed);
    connection->markReleased();
}
