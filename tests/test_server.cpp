// SPDX-License-Identifier: GPL-3.0-or-later
// The socket-server layer over real loopback connections: list order,
// release, failures and error events.
#include <QtTest>

#include <QDir>

#include "TServerSocket.h"
#include "event_dispatch.h"
#include "process_limits.h"
#include "readiness_watch.h"
#include "support/loopback.h"
#ifndef _WIN32
#include "support/process_usage.h"
#else
#include "support/wine.h"
#endif

#ifndef _WIN32
#include <cerrno>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace loopback;
#ifndef _WIN32
using namespace usage;
#endif

namespace {

// A server with every event recorded as a line, as a window would log them.
struct RecordingServer {
    TServerSocket server;
    QStringList events;
    QStringList failures;
    QByteArray received;
    std::function<void(TCustomWinSocket *, TErrorEvent, int &)> errorHandler;
    QList<int> readSizes;
    bool arrivalsBeforeReads = true;

    RecordingServer()
    {
        setFailureReporter([this](const QString &message) { failures << message; });
        server.onListen = [this] { events << "listen"; };
        server.onClientConnect = [this](TCustomWinSocket *c) { events << "connect " + c->peerAddress(); };
        server.onClientDisconnect = [this](TCustomWinSocket *) { events << "disconnect"; };
        server.onClientRead = [this](TCustomWinSocket *, const ReceivedBytes &read) {
            received += read.bytes;
            readSizes << int(read.bytes.size());
            arrivalsBeforeReads = arrivalsBeforeReads && read.arrivedAt <= read.readAt;
        };
        server.onClientError = [this](TCustomWinSocket *c, TErrorEvent kind, int &code) {
            events << QStringLiteral("error %1 %2").arg(int(kind)).arg(code);
            if (errorHandler)
                errorHandler(c, kind, code);
        };
    }
    ~RecordingServer() { setFailureReporter({}); }

    int listenOnFreePort()
    {
        server.setPort(0);
        server.open();
        return server.localPort();
    }
    QStringList entries() const
    {
        QStringList list;
        for (int i = 0; i < server.count(); ++i)
            list << QStringLiteral("%1-%2").arg(i).arg(server.connectionAt(i)->peerAddress());
        return list;
    }
};

}  // namespace

class TestServer : public QObject {
    Q_OBJECT
private slots:
    void acceptsInOrderAndShiftsOnRelease();
    void openTwiceAndPortRules();
    void bindFailureThenFreePort();
    void closeReleasesWithoutDisconnectEvents();
    void resetRaisesErrorEvent_data();
    void resetRaisesErrorEvent();
    void largeReadsComeInBoundedPieces_data();
    void largeReadsComeInBoundedPieces();
    void keptBytesAreSentInOrder();
    void connectionOutlivesReleaseWhileHandled();
    void outOfDescriptorsPausesInsteadOfSpinning();
    void connectingFasterThanListingLeavesDescriptors();
    void burstOfDevicesIsAcceptedWhole();
    void firstPositionFollowsTheList();
    void devicesTakenBeforeAFailedConnectAreStillListed();
    void urgentByteSentBeforeAcceptIsReadInLine();
    void listFollowsDepartures_data();
    void listFollowsDepartures();
    void releasedConnectionIsDeletedOnceNoHandlerHoldsIt();
    void removedWatcherIsNotServedLaterInTheSameWakeUp();
    void wakeUpServesAtMost64Watchers();
    void refusedWatchIsAConnectionError();
    void replyPositionPassesOverAResetConnection();
    void replyPositionFollowsTheAddressAsDevicesLeave();
    void idsGrowInListOrderAndDeparturesAreTold();
};

void TestServer::acceptsInOrderAndShiftsOnRelease()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    DeviceLink first = connectDevice(port, "127.0.0.2");
    QTRY_COMPARE(s.server.count(), 1);
    DeviceLink second = connectDevice(port, "127.0.0.3");
    QTRY_COMPARE(s.server.count(), 2);
    QCOMPARE(s.entries(), QStringList({"0-127.0.0.2", "1-127.0.0.3"}));
    QCOMPARE(s.events, QStringList({"listen", "connect 127.0.0.2", "connect 127.0.0.3"}));

    // An orderly close: disconnect event, and the entry leaves on a later turn.
    first.close();
    QTRY_COMPARE(s.events.last(), QStringLiteral("disconnect"));
    QTRY_COMPARE(s.entries(), QStringList({"0-127.0.0.3"}));
    QCOMPARE(s.events.count("disconnect"), 1);
    QVERIFY(s.failures.isEmpty());
}

void TestServer::openTwiceAndPortRules()
{
    RecordingServer s;
    s.server.setPort(freePort());
    s.server.open();
    s.server.open();
    QCOMPARE(s.events, QStringList({"listen"}));
    s.server.setPort(s.server.port());  // the same value is fine while listening
    try {
        s.server.setPort(s.server.port() + 1);
        QFAIL("a different port was taken while listening");
    } catch (const Failure &failure) {
        QCOMPARE(failure.message(), QStringLiteral("Can't change value while socket is active"));
    }
    QVERIFY(s.server.isActive());
    try {
        (void)s.server.connectionAt(0);
        QFAIL("position 0 of an empty list was found");
    } catch (const Failure &failure) {
        QCOMPARE(failure.message(), QStringLiteral("List index out of bounds (0)"));
    }
}

void TestServer::bindFailureThenFreePort()
{
    RecordingServer s;
    PortBlocker blocker;
    s.server.setPort(blocker.port());
    try {
        s.server.open();
        QFAIL("bound a port another socket listens on");
    } catch (const Failure &failure) {
#ifdef _WIN32
        // Windows' own words for WSAEADDRINUSE, in its language.
        static const QRegularExpression designed(
            QStringLiteral("^Windows socket error: \\S.* \\(10048\\), on API 'bind'$"));
        QVERIFY2(designed.match(failure.message()).hasMatch(), qPrintable(failure.message()));
#else
        QCOMPARE(failure.message(), QStringLiteral("Windows socket error: Address already in use (98), on API 'bind'"));
#endif
    }
    QVERIFY(!s.server.isActive());
    QVERIFY(s.events.isEmpty());

    s.server.setPort(0);
    s.server.open();
    QVERIFY(s.server.isActive());
    QCOMPARE(s.events, QStringList({"listen"}));
}

void TestServer::closeReleasesWithoutDisconnectEvents()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    DeviceLink a = connectDevice(port, "127.0.0.2");
    DeviceLink b = connectDevice(port, "127.0.0.3");
    QTRY_COMPARE(s.server.count(), 2);
    s.server.close();
    s.server.close();
    QCOMPARE(s.server.count(), 0);
    QVERIFY(!s.server.isActive());
    QCOMPARE(s.events.count("disconnect"), 0);
    receive(a, 1, 2s);
    receive(b, 1, 2s);
    QVERIFY(a.peerClosed());
    QVERIFY(b.peerClosed());
    // The port is free for the next listener at once.
    s.server.open();
    QVERIFY(s.server.isActive());
}

// The system's number for a connection reset by its peer.
#ifdef _WIN32
constexpr int connectionReset = 10054;  // WSAECONNRESET
#else
constexpr int connectionReset = 104;  // ECONNRESET
#endif

void TestServer::resetRaisesErrorEvent_data()
{
    QTest::addColumn<bool>("handlerClears");
    QTest::addColumn<QStringList>("failures");
    QTest::newRow("handler clears the code and closes") << true << QStringList();
    QTest::newRow("handler leaves the code")
        << false << QStringList({QStringLiteral("Asynchronous socket error %1").arg(connectionReset)});
}

void TestServer::resetRaisesErrorEvent()
{
    QFETCH(bool, handlerClears);
#ifdef _WIN32
    if (runningUnderWine())
        QSKIP("under Wine a device's reset reads as an orderly close");
#endif
    RecordingServer s;
    s.errorHandler = [&](TCustomWinSocket *c, TErrorEvent, int &code) {
        if (handlerClears) {
            code = 0;
            c->close();
        }
    };
    const int port = s.listenOnFreePort();
    DeviceLink device = connectDevice(port, "127.0.0.2");
    QTRY_COMPARE(s.server.count(), 1);
    device.reset();
    QTRY_VERIFY(
        s.events.contains(QStringLiteral("error %1 %2").arg(int(TErrorEvent::eeDisconnect)).arg(connectionReset)));
    QTest::qWait(50);
    QTEST(s.failures, "failures");
    // Only the handler closes: a handler that did not leaves the entry listed.
    QCOMPARE(s.events.contains("disconnect"), handlerClears);
    QTRY_COMPARE(s.server.count(), handlerClears ? 0 : 1);
    QCOMPARE(s.events.count(QStringLiteral("error %1 %2").arg(int(TErrorEvent::eeDisconnect)).arg(connectionReset)), 1);
}

// A handler that takes less than a read event offers gets the rest from the
// next ones, in order, even once the device has nothing more to send.
void TestServer::largeReadsComeInBoundedPieces_data()
{
    QTest::addColumn<int>("payloadBytes");
    QTest::newRow("five reads' worth") << 5000;
    QTest::newRow("one byte over a read") << 1025;
}

void TestServer::largeReadsComeInBoundedPieces()
{
    QFETCH(int, payloadBytes);
    constexpr int takenPerRead = TCustomWinSocket::readEventBytes;
    RecordingServer s;
    const int port = s.listenOnFreePort();
    DeviceLink device = connectDevice(port);
    QTRY_COMPARE(s.server.count(), 1);
    QByteArray payload(payloadBytes, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    device.send(payload.toStdString(), turnEventLoop);
    QTRY_COMPARE(s.received.size(), payload.size());
    QCOMPARE(s.received, payload);
    QVERIFY(s.readSizes.size() >= (payload.size() + takenPerRead - 1) / takenPerRead);
    for (int size : std::as_const(s.readSizes))
        QVERIFY(size > 0 && size <= takenPerRead);
    QVERIFY(s.arrivalsBeforeReads);
}

void TestServer::keptBytesAreSentInOrder()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    DeviceLink device = connectDevice(port);
    QTRY_COMPARE(s.server.count(), 1);
    TCustomWinSocket *connection = s.server.connectionAt(0);

    // More than the kernel takes at once while the device is not reading.
    QByteArray big(16 * 1024 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i % 251);
    connection->send(big);
    QVERIFY(connection->unsentByteCount() > 0);
    connection->send("tail");
    const std::string got = receive(device, std::size_t(big.size()) + 4, 20s);
    QCOMPARE(qsizetype(got.size()), big.size() + 4);
    QVERIFY(QByteArray::fromStdString(got) == big + "tail");
    QCOMPARE(connection->unsentByteCount(), 0);
}

void TestServer::connectionOutlivesReleaseWhileHandled()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    bool handled = false;
    s.server.onClientRead = [&](TCustomWinSocket *c, const ReceivedBytes &) {
        s.server.close();  // releases c while this handler still holds it
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(c->peerAddress(), QString());
        QVERIFY(!c->isConnected());
        c->send("ignored");
        c->close();
        handled = true;
    };
    DeviceLink device = connectDevice(port);
    QTRY_COMPARE(s.server.count(), 1);
    device.send("x");
    QTRY_VERIFY(handled);
    QCOMPARE(s.server.count(), 0);
    QVERIFY(s.failures.isEmpty());
}

void TestServer::outOfDescriptorsPausesInsteadOfSpinning()
{
#ifdef _WIN32
    QSKIP("Windows sets sockets no descriptor limit");
#else
    RecordingServer s;
    const int port = s.listenOnFreePort();

    // Devices whose handshakes the kernel completes while the event loop
    // stands still, so all of them wait to be accepted.
    std::vector<DeviceLink> devices;
    for (int i = 0; i < 3; ++i)
        devices.push_back(DeviceLink::connectTo("127.0.0.1", port, {}, 5s));

    // Leave no descriptor for accept: every one below the limit is in use.
    rlimit original{};
    ::getrlimit(RLIMIT_NOFILE, &original);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit exhausted = original;
    exhausted.rlim_cur = rlim_t(lowestFree);
    ::setrlimit(RLIMIT_NOFILE, &exhausted);

    const double cpuBefore = cpuSeconds();
    QTest::qWait(400);
    const double cpuUsed = cpuSeconds() - cpuBefore;
    const bool paused = s.server.isAcceptPaused();
    const int acceptedWhileExhausted = s.server.count();
    ::setrlimit(RLIMIT_NOFILE, &original);

    QCOMPARE(acceptedWhileExhausted, 0);
    QVERIFY(paused);
    QVERIFY2(cpuUsed < 0.2, qPrintable(QStringLiteral("%1 s of CPU in 0.4 s").arg(cpuUsed)));
    QTRY_COMPARE(s.server.count(), 3);
    QVERIFY(s.failures.isEmpty());
#endif
}

// A burst of devices that connect and reset at once, faster than the console
// lets them go, must leave the program descriptors of its own (for its
// files, pipes and sanitizer runtime) at every moment: past its share the
// burst waits in the system's queue.
void TestServer::connectingFasterThanListingLeavesDescriptors()
{
#ifdef _WIN32
    QSKIP("Windows sets sockets no descriptor limit");
#else
    constexpr int burst = 300;
    RecordingServer s;
    s.errorHandler = [](TCustomWinSocket *connection, TErrorEvent, int &code) {
        code = 0;
        connection->close();
    };
    std::vector<DeviceLink> devices;
    devices.reserve(burst);
    rlimit original{};
    ::getrlimit(RLIMIT_NOFILE, &original);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &original); });
    const auto openNow = [] {
        return long(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    };
    // Room for two thirds of the burst at once.
    rlimit tight = original;
    tight.rlim_cur = rlim_t(openNow() + 2 + 2 * burst / 3);
    ::setrlimit(RLIMIT_NOFILE, &tight);
    const int port = s.listenOnFreePort();  // reads the limit
    ::setrlimit(RLIMIT_NOFILE, &original);  // the devices' own ends need more
    for (int i = 0; i < burst; ++i)         // the event loop stands still meanwhile
        devices.push_back(DeviceLink::connectTo(
            "127.0.0.1", port, "127.2." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1), 5s));
    for (DeviceLink &device : devices)
        device.reset();
    ::setrlimit(RLIMIT_NOFILE, &tight);

    int moments = 0, withoutADescriptor = 0;
    QElapsedTimer waited;
    waited.start();
    while (s.events.count(QStringLiteral("disconnect")) < burst && waited.elapsed() < 10000) {
        QCoreApplication::processEvents();
        const int spare = ::dup(0);
        ++moments;
        if (spare < 0)
            ++withoutADescriptor;
        else
            ::close(spare);
    }
    QVERIFY2(withoutADescriptor == 0,
             qPrintable(QStringLiteral("no descriptor left at %1 of %2 moments").arg(withoutADescriptor).arg(moments)));
    QCOMPARE(s.events.count(QStringLiteral("disconnect")), burst);
    QTRY_COMPARE(s.server.count(), 0);
    QVERIFY(s.failures.isEmpty());
#endif
}

// A site's power comes back: a thousand devices connect while the console is
// busy. All must wait in the listen queue, not be dropped by it.
void TestServer::burstOfDevicesIsAcceptedWhole()
{
    constexpr int burst = 1000;
    // A limit of -1 is none (Windows sets sockets none).
    if (const long limit = raiseOpenFileLimit(); limit >= 0 && limit < 2 * burst + 100)
        QSKIP("the descriptor limit does not allow both ends of the burst");
    RecordingServer s;
    const int port = s.listenOnFreePort();
    std::vector<DeviceLink> devices;
    devices.reserve(burst);
    for (int i = 0; i < burst; ++i)  // the event loop stands still meanwhile
        devices.push_back(DeviceLink::connectTo(
            "127.0.0.1", port, "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1), 5s));
    QTRY_COMPARE_WITH_TIMEOUT(s.server.count(), burst, 3000);
    QCOMPARE(s.events.count(), burst + 1);
    QCOMPARE(s.server.connectionAt(burst - 1)->peerAddress(), QStringLiteral("127.1.3.250"));
    QVERIFY(s.failures.isEmpty());
}

// The sender rule, answered without visiting the list, must give what a walk
// through it gives, also while a closed connection is still listed and after
// positions moved down.
void TestServer::firstPositionFollowsTheList()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    std::vector<DeviceLink> devices;
    for (const char *address : {"127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.3"}) {
        devices.push_back(connectDevice(port, address));
        QTRY_COMPARE(s.server.count(), int(devices.size()));
    }
    const auto walk = [&](const QString &address) {
        for (int i = 0; i < s.server.count(); ++i) {
            if (s.server.connectionAt(i)->peerAddress() == address)
                return i;
        }
        return s.server.count();
    };
    const auto agrees = [&] {
        for (const QString address : {"127.0.0.2", "127.0.0.3", "127.0.0.9", ""}) {
            if (s.server.firstPositionWithPeerAddress(address) != walk(address))
                return false;
        }
        return true;
    };
    QCOMPARE(s.server.firstPositionWithPeerAddress("127.0.0.2"), 0);
    QCOMPARE(s.server.firstPositionWithPeerAddress("127.0.0.9"), 4);
    QVERIFY(agrees());

    s.server.connectionAt(0)->close();  // closed, listed until a later turn
    QCOMPARE(s.server.count(), 4);
    QCOMPARE(s.server.firstPositionWithPeerAddress("127.0.0.2"), 2);
    QCOMPARE(s.server.firstPositionWithPeerAddress(""), 0);
    QVERIFY(agrees());

    QTRY_COMPARE(s.server.count(), 3);  // released: the others moved down
    QCOMPARE(s.server.firstPositionWithPeerAddress("127.0.0.2"), 1);
    QCOMPARE(s.server.firstPositionWithPeerAddress("127.0.0.3"), 0);
    QVERIFY(agrees());
}

// Devices taken from the system together are listed one by one; a connect
// handler that fails ends its turn, and the rest follow on the next turns,
// in order, without another device having to connect.
void TestServer::devicesTakenBeforeAFailedConnectAreStillListed()
{
    RecordingServer s;
    s.server.onClientConnect = [&](TCustomWinSocket *c) {
        s.events << "connect " + c->peerAddress();
        if (c->peerAddress() == "127.0.0.4")
            throw Failure(QStringLiteral("connect handler failed"));
    };
    const int port = s.listenOnFreePort();
    std::vector<DeviceLink> devices;
    for (int i = 2; i <= 7; ++i)  // the event loop stands still meanwhile
        devices.push_back(DeviceLink::connectTo("127.0.0.1", port, "127.0.0." + std::to_string(i), 5s));
    QTRY_COMPARE(s.server.count(), 6);
    QCOMPARE(s.entries(),
             QStringList({"0-127.0.0.2", "1-127.0.0.3", "2-127.0.0.4", "3-127.0.0.5", "4-127.0.0.6", "5-127.0.0.7"}));
    QCOMPARE(s.events.mid(1), QStringList({"connect 127.0.0.2", "connect 127.0.0.3", "connect 127.0.0.4",
                                           "connect 127.0.0.5", "connect 127.0.0.6", "connect 127.0.0.7"}));
    QCOMPARE(s.failures, QStringList({"connect handler failed"}));
}

// A device may send before the console has taken its connection: an urgent
// byte must still arrive in line, in order.
void TestServer::urgentByteSentBeforeAcceptIsReadInLine()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    DeviceLink device = DeviceLink::connectTo("127.0.0.1", port, {}, 5s);  // the event loop stands still
    QCOMPARE(::send(device.descriptor(), "X", 1, MSG_OOB), 1);
    device.send("A");
    QTRY_COMPARE(s.received, QByteArray("XA"));
}

void TestServer::listFollowsDepartures_data()
{
    QTest::addColumn<QStringList>("devices");  // source addresses, in connect order
    QTest::addColumn<bool>("deviceCloses");    // else the console closes them
    QTest::addColumn<QList<int>>("leaving");   // positions before anyone left
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("senders");  // address=first position

    QTest::newRow("the first leaves") << QStringList({"127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.4"}) << false
                                      << QList<int>({0}) << QStringList({"0-127.0.0.3", "1-127.0.0.2", "2-127.0.0.4"})
                                      << QStringList(
                                             {"127.0.0.2=1", "127.0.0.3=0", "127.0.0.4=2", "127.0.0.9=3", "=3"});
    QTest::newRow("a middle one leaves, the device closing")
        << QStringList({"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) << true << QList<int>({1})
        << QStringList({"0-127.0.0.2", "1-127.0.0.4", "2-127.0.0.5"})
        << QStringList({"127.0.0.2=0", "127.0.0.3=3", "127.0.0.4=1", "127.0.0.5=2"});
    QTest::newRow("the last leaves") << QStringList({"127.0.0.2", "127.0.0.3", "127.0.0.2"}) << false << QList<int>({2})
                                     << QStringList({"0-127.0.0.2", "1-127.0.0.3"})
                                     << QStringList({"127.0.0.2=0", "127.0.0.3=1"});
    QTest::newRow("every device behind one address leaves")
        << QStringList({"127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.3", "127.0.0.2"}) << false
        << QList<int>({0, 2, 4}) << QStringList({"0-127.0.0.3", "1-127.0.0.3"})
        << QStringList({"127.0.0.2=2", "127.0.0.3=0"});
    QTest::newRow("the first of two behind one address leaves, the device closing")
        << QStringList({"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.2"}) << true << QList<int>({0})
        << QStringList({"0-127.0.0.3", "1-127.0.0.4", "2-127.0.0.2"})
        << QStringList({"127.0.0.2=2", "127.0.0.3=0", "127.0.0.4=1"});
    QTest::newRow("all leave, the devices closing")
        << QStringList({"127.0.0.2", "127.0.0.3"}) << true << QList<int>({0, 1}) << QStringList()
        << QStringList({"127.0.0.2=0", "127.0.0.3=0", "=0"});
}

// Positions move down past every departure, each connection knows its own,
// and the sender rule follows: checked against lists written out by hand.
void TestServer::listFollowsDepartures()
{
    QFETCH(QStringList, devices);
    QFETCH(bool, deviceCloses);
    QFETCH(QList<int>, leaving);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, senders);

    RecordingServer s;
    const int port = s.listenOnFreePort();
    std::vector<DeviceLink> links;
    for (const QString &address : devices) {
        links.push_back(connectDevice(port, address.toStdString()));
        QTRY_COMPARE(s.server.count(), int(links.size()));
    }
    std::vector<QPointer<TCustomWinSocket>> left;
    for (int position : leaving)
        left.emplace_back(s.server.connectionAt(position));
    for (int i = 0; i < int(leaving.size()); ++i) {
        if (deviceCloses)
            links[std::size_t(leaving[i])].close();
        else
            left[std::size_t(i)]->close();
    }
    QTRY_COMPARE(s.server.count(), int(devices.size() - leaving.size()));

    QCOMPARE(s.entries(), entries);
    for (int position = 0; position < s.server.count(); ++position)
        QCOMPARE(s.server.connectionAt(position)->listPosition(), position);
    for (const QString &sender : senders) {
        const QStringList addressAndPosition = sender.split('=');
        QCOMPARE(s.server.firstPositionWithPeerAddress(addressAndPosition[0]), addressAndPosition[1].toInt());
    }
    // Nothing held them: they are deleted once they left the list.
    for (const QPointer<TCustomWinSocket> &connection : left)
        QTRY_VERIFY(connection.isNull());
    QCOMPARE(s.events.count("disconnect"), int(leaving.size()));
    QVERIFY(s.failures.isEmpty());
}

// A connection closed and released inside its own read handler stays whole,
// even while deferred deletions are forced, and goes once the handler is done.
void TestServer::releasedConnectionIsDeletedOnceNoHandlerHoldsIt()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    QPointer<TCustomWinSocket> held;
    int positionAfterRelease = 0;
    bool aliveAfterRelease = false;
    bool handled = false;
    s.server.onClientRead = [&](TCustomWinSocket *c, const ReceivedBytes &) {
        held = c;
        handled = true;
        c->close();
        QCoreApplication::processEvents();  // the release runs in here
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveAfterRelease = !held.isNull();
        positionAfterRelease = c->listPosition();
    };
    DeviceLink other = connectDevice(port, "127.0.0.2");
    DeviceLink device = connectDevice(port, "127.0.0.3");
    QTRY_COMPARE(s.server.count(), 2);
    device.send("x");
    QTRY_VERIFY(handled);
    QCOMPARE(s.server.count(), 1);
    QVERIFY(aliveAfterRelease);
    QCOMPARE(positionAfterRelease, -1);
    QTRY_VERIFY(held.isNull());
    QCOMPARE(s.entries(), QStringList({"0-127.0.0.2"}));
    QVERIFY(s.failures.isEmpty());
}

namespace {
// Two ends of a local stream socket; the watch gets one end, the test writes
// to the other.
struct SocketPair {
    int watched = -1, peer = -1;
    SocketPair()
    {
#ifdef _WIN32
        // No socketpair on Windows: a loopback connection's two ends.
        const int listener = portable::openStreamSocket(false);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        peer = portable::openStreamSocket(false);
        ::connect(peer, reinterpret_cast<sockaddr *>(&address), sizeof address);
        watched = int(::accept(listener, nullptr, nullptr));
        portable::closeSocket(listener);
#else
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) == 0) {
            watched = ends[0];
            peer = ends[1];
        }
#endif
    }
    ~SocketPair()
    {
        portable::closeSocket(watched);
        portable::closeSocket(peer);
    }
    SocketPair(const SocketPair &) = delete;
    SocketPair &operator=(const SocketPair &) = delete;
};

struct CountingWatcher final : ReadinessWatch::Watcher {
    std::function<void()> onServed;
    int served = 0;
    ReadinessWatch::Turn lastTurn;
    void serveReadiness(ReadinessWatch::Readiness ready, const ReadinessWatch::Turn &turn) override
    {
        QVERIFY(ready.readable);
        ++served;
        lastTurn = turn;
        if (onServed)
            onServed();
    }
};
}  // namespace

// Readiness the system reported in one batch must not reach a registration
// removed earlier in that batch, whichever of the two comes first.
void TestServer::removedWatcherIsNotServedLaterInTheSameWakeUp()
{
    ReadinessWatch watch;
    SocketPair first, second;
    CountingWatcher firstWatcher, secondWatcher;
    const std::uint64_t firstSerial = watch.add(first.watched, &firstWatcher).serial;
    const std::uint64_t secondSerial = watch.add(second.watched, &secondWatcher).serial;
    QVERIFY(firstSerial != secondSerial);
    // Either, served first, removes both (the byte stays unread).
    const auto removeBoth = [&] {
        watch.remove(firstSerial, first.watched);
        watch.remove(secondSerial, second.watched);
    };
    firstWatcher.onServed = removeBoth;
    secondWatcher.onServed = removeBoth;
    // Both ready before the event loop looks.
    QCOMPARE(portable::send(first.peer, "a", 1), 1);
    QCOMPARE(portable::send(second.peer, "b", 1), 1);
    QTRY_COMPARE(firstWatcher.served + secondWatcher.served, 1);
    QTest::qWait(50);
    QCOMPARE(firstWatcher.served + secondWatcher.served, 1);
}

// One wake-up serves at most 64 ready connections, each allowed 16 read
// events, within 20 ms; those left over come on a later wake-up.
void TestServer::wakeUpServesAtMost64Watchers()
{
    constexpr int ready = 70;
    ReadinessWatch watch;
    std::vector<std::unique_ptr<SocketPair>> pairs;
    std::vector<std::unique_ptr<CountingWatcher>> watchers;
    std::vector<std::uint64_t> serials;
    int servedInAll = 0;
    for (int i = 0; i < ready; ++i) {
        pairs.push_back(std::make_unique<SocketPair>());
        watchers.push_back(std::make_unique<CountingWatcher>());
        SocketPair &pair = *pairs.back();
        const std::uint64_t serial = watch.add(pair.watched, watchers.back().get()).serial;
        // Served once: reading the byte would do as well, but leaving it
        // shows the watch itself does not serve a removed registration.
        watchers.back()->onServed = [&watch, &pair, serial, &servedInAll] {
            watch.remove(serial, pair.watched);
            ++servedInAll;
        };
        QCOMPARE(portable::send(pair.peer, "x", 1), 1);
    }
    QElapsedTimer waited;
    waited.start();
    while (servedInAll == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents();  // one wake-up at most
    // All 64 unless the 20 ms ran out first (a preempted run).
    QVERIFY2(servedInAll >= 1 && servedInAll <= 64, qPrintable(QString::number(servedInAll)));
    QTRY_COMPARE(servedInAll, ready);
    for (const auto &watcher : watchers) {
        QCOMPARE(watcher->served, 1);
        QCOMPARE(watcher->lastTurn.readEventsPerWatcher, 16);
        QVERIFY(watcher->lastTurn.ends - std::chrono::steady_clock::now() <= std::chrono::milliseconds(20));
    }
}

namespace {
// What this process may have open: its descriptors (Linux), or the values a
// socket handle can take (Windows hands out multiples of 4, low ones first).
std::vector<int> openDescriptors()
{
    std::vector<int> descriptors;
#ifdef _WIN32
    for (int handle = 4; handle < 16 * 1024; handle += 4)
        descriptors.push_back(handle);
#else
    for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        descriptors.push_back(name.toInt());
#endif
    return descriptors;
}

// The console's end of the connection `device` made, found among this
// process's descriptors by its ports.
int consoleDescriptorOf(const DeviceLink &device, int serverPort)
{
    sockaddr_in deviceEnd{};
    socklen_t length = sizeof deviceEnd;
    ::getsockname(device.descriptor(), reinterpret_cast<sockaddr *>(&deviceEnd), &length);
    for (const int fd : openDescriptors()) {
        sockaddr_in local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (fd != device.descriptor() && ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) == 0
            && local.sin_family == AF_INET && ntohs(local.sin_port) == serverPort
            && ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) == 0
            && peer.sin_port == deviceEnd.sin_port)
            return fd;
    }
    return -1;
}
}  // namespace

#ifdef _WIN32
// WSAPoll refusing a connection's socket is that connection's error, as a
// refused epoll_ctl is on Linux: told through its error event with the
// system's error, then reported as any refused call is, from the wake-up
// that was refused. Provoked for real: the console's socket is closed
// behind its back, which WSAPoll then calls no socket; the other
// connection, polled beside it, goes on.
void TestServer::refusedWatchIsAConnectionError()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    DeviceLink device = connectDevice(port, "127.0.0.2");
    QTRY_COMPARE(s.server.count(), 1);
    DeviceLink other = connectDevice(port, "127.0.0.3");
    QTRY_COMPARE(s.server.count(), 2);
    const int fd = consoleDescriptorOf(device, port);
    QVERIFY(fd >= 0);
    const QPointer<TCustomWinSocket> connection = s.server.connectionAt(0);
    portable::closeSocket(fd);
    // A wake-up, without a socket that could take the closed one's handle.
    s.server.holdDevices(true);
    s.server.holdDevices(false);
    constexpr int notASocket = 10038;  // WSAENOTSOCK
    QTRY_COMPARE(s.events.filter("error ").value(0),
                 QStringLiteral("error %1 %2").arg(int(TErrorEvent::eeGeneral)).arg(notASocket));
    QCOMPARE(s.failures.size(), 1);
    static const QRegularExpression designed(
        QStringLiteral("^Windows socket error: \\S.* \\(10038\\), on API 'WSAPoll'$"));
    QVERIFY2(designed.match(s.failures.value(0)).hasMatch(), qPrintable(s.failures.value(0)));
    QVERIFY(s.events.contains("disconnect"));
    QVERIFY(!connection || !connection->isConnected());
    QTRY_COMPARE(s.server.count(), 1);
    QCOMPARE(s.server.connectionAt(0)->peerAddress(), QStringLiteral("127.0.0.3"));
}
#else
// The system refusing to change what it watches on a connection is that
// connection's error, told through its error event with the system's
// error, then reported as any refused call is. Provoked for real: the
// connection's descriptor is made another socket's, which the watch never
// had, and a send too large to go at once asks the watch for writes.
void TestServer::refusedWatchIsAConnectionError()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    DeviceLink device = connectDevice(port, "127.0.0.2");
    QTRY_COMPARE(s.server.count(), 1);
    const int fd = consoleDescriptorOf(device, port);
    QVERIFY(fd >= 0);
    int ends[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
    QCOMPARE(::dup2(ends[0], fd), fd);
    ::close(ends[0]);
    TCustomWinSocket *connection = s.server.connectionAt(0);
    try {
        connection->send(QByteArray(4 << 20, 'x'));
        QFAIL("the refused watch went unreported");
    } catch (const Failure &failure) {
        QCOMPARE(failure.message(),
                 QStringLiteral("Windows socket error: No such file or directory (2), on API 'epoll_ctl'"));
    }
    QCOMPARE(s.events.filter("error ").value(0),
             QStringLiteral("error %1 %2").arg(int(TErrorEvent::eeGeneral)).arg(ENOENT));
    QVERIFY(s.events.contains("disconnect"));
    QVERIFY(!connection->isConnected());
    ::close(ends[1]);
}
#endif

// A device that resets its connection and connects again at once, from the
// same address, is answered on the new connection even while the old one
// is still listed because its reset has not been served yet.
void TestServer::replyPositionPassesOverAResetConnection()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    DeviceLink old = connectDevice(port, "127.0.0.4");
    QTRY_COMPARE(s.server.count(), 1);
    DeviceLink fresh = connectDevice(port, "127.0.0.4");
    QTRY_COMPARE(s.server.count(), 2);
    TCustomWinSocket *oldConnection = s.server.connectionAt(0);
    TCustomWinSocket *freshConnection = s.server.connectionAt(1);
    // Both live: the earlier one answers for the address, as designed.
    QCOMPARE(s.server.replyPosition(*freshConnection), 0);
    QCOMPARE(s.server.replyPosition(*oldConnection), 0);
    old.reset();
    // The reset has reached the system, not the console: no event has run.
    QTRY_VERIFY_WITH_TIMEOUT(oldConnection->peerHasGone(), 2000);
    QVERIFY(oldConnection->isConnected());
    QCOMPARE(s.server.firstPositionWithPeerAddress(QStringLiteral("127.0.0.4")), 0);
    QCOMPARE(s.server.replyPosition(*freshConnection), 1);
    QCOMPARE(s.server.replyPosition(*oldConnection), 0);  // the sender itself ends the search
}

// Devices alone at their address and two sharing one: the first live one
// of an address answers for it, and once the other has left, the one left
// answers from where it has moved to.
void TestServer::replyPositionFollowsTheAddressAsDevicesLeave()
{
    RecordingServer s;
    const int port = s.listenOnFreePort();
    std::vector<DeviceLink> devices;
    for (const char *source : {"127.0.0.5", "127.0.0.6", "127.0.0.5"}) {
        devices.push_back(connectDevice(port, source));
        QTRY_COMPARE(s.server.count(), int(devices.size()));
    }
    TCustomWinSocket *second = s.server.connectionAt(1);
    TCustomWinSocket *third = s.server.connectionAt(2);
    QCOMPARE(s.server.replyPosition(*s.server.connectionAt(0)), 0);
    QCOMPARE(s.server.replyPosition(*second), 1);
    QCOMPARE(s.server.replyPosition(*third), 0);
    devices[0].close();
    QTRY_COMPARE(s.server.count(), 2);
    QCOMPARE(s.server.replyPosition(*second), 0);
    QCOMPARE(s.server.replyPosition(*third), 1);
    devices[1].close();
    QTRY_COMPARE(s.server.count(), 1);
    QCOMPARE(s.server.replyPosition(*third), 0);
    devices.push_back(connectDevice(port, "127.0.0.5"));
    QTRY_COMPARE(s.server.count(), 2);
    QCOMPARE(s.server.replyPosition(*s.server.connectionAt(1)), 0);
    QCOMPARE(s.server.replyPosition(*third), 0);
}

void TestServer::idsGrowInListOrderAndDeparturesAreTold()
{
    RecordingServer s;
    QList<std::pair<std::uint64_t, int>> unlisted;
    s.server.onClientUnlisted = [&](std::uint64_t id, int position) { unlisted.append({id, position}); };
    const int port = s.listenOnFreePort();
    std::vector<DeviceLink> devices;
    for (const char *source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        devices.push_back(connectDevice(port, source));
        QTRY_COMPARE(s.server.count(), int(devices.size()));
    }
    const std::uint64_t first = s.server.connectionAt(0)->id();
    const std::uint64_t second = s.server.connectionAt(1)->id();
    const std::uint64_t third = s.server.connectionAt(2)->id();
    QVERIFY(first < second && second < third);
    devices[0].close();
    QTRY_COMPARE(s.server.count(), 2);
    // One word of the departure, however many moved down.
    QCOMPARE(unlisted, (QList<std::pair<std::uint64_t, int>>{{first, 0}}));
    QCOMPARE(s.server.connectionAt(0)->id(), second);
    QCOMPARE(s.server.connectionAt(1)->listPosition(), 1);
}

QTEST_GUILESS_MAIN(TestServer)
#include "test_server.moc"
