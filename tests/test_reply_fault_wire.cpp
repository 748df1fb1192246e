// SPDX-License-Identifier: GPL-3.0-or-later
// Reply faults on real loopback connections: the bytes a device gets, when
// it gets them, what becomes of its connection, and what the Protocol View
// says; other devices answered meanwhile; everything as designed once the
// faults are cleared. Frames are written out by hand.
#include <QtTest>

#include "support/listening_session.h"
#include "support/loopback.h"

#include "TServerSocket.h"
#include "console_log.h"
#include "console_session.h"
#include "event_dispatch.h"
#include "reply_fault.h"

#include <QElapsedTimer>

#include <cerrno>
#include <sys/socket.h>

using namespace loopback;
using namespace std::chrono_literals;

namespace {

// A card report from device 01 for card 1234567890, and the reject that
// answers it (no approved card is set): each check value the XOR of every
// byte after STX, worked out by hand.
const char *const report01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
const char *const reject01 = "02 06 30 31 46 32 37 33";

QString sendLine(const char *spacedHex)
{
    return QStringLiteral("Send-->: %1 ").arg(QLatin1String(spacedHex));
}

ReplyFault fault(const char *text)
{
    return std::get<ReplyFault>(parseReplyFault(QString::fromLatin1(text)));
}

// The session with the lines that show what the faults did.
struct FaultSession : ListeningSession {
    // The lines from the first frame line on (the connect and fault lines
    // left out).
    QStringList frameLines() const
    {
        QStringList shown;
        for (const QString &line : lines) {
            if (!line.startsWith("Client") && !line.startsWith("Listen") && !line.startsWith("fault set"))
                shown << line;
        }
        return shown;
    }
};

// Reads until the console ends the connection: what arrived, and how it
// ended (0 for an orderly close, ECONNRESET for a reset, -1 for none within
// the time).
std::pair<QByteArray, int> readToEnd(DeviceLink &device, int timeoutMs = 5000)
{
    QByteArray got;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        char buffer[256];
        const ssize_t n = ::recv(device.descriptor(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            got.append(buffer, n);
            continue;
        }
        if (n == 0)
            return {got, 0};
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return {got, errno};
        turnEventLoop();
    }
    return {got, -1};
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// A loaded machine may be late by a lot, never early: lower bounds are
// tight, upper bounds only say "not stuck".
constexpr double earlyToleranceMs = 2.0;
constexpr double lateToleranceMs = 3000.0;

}  // namespace

class TestReplyFaultWire : public QObject {
    Q_OBJECT
private slots:
    void frameFaults_data();
    void frameFaults();
    void connectionEnds_data();
    void connectionEnds();
    void delayNeverBlocksAnotherDevice();
    void splitComesInPiecesWithoutBlocking();
    void forAddressTouchesOnlyThatDevice();
    void nextCountsDownOnTheWire();
    void seededChanceRepeats();
    void clearedLeavesTheDesignedBehaviour();
};

void TestReplyFaultWire::frameFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("arrives");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("check") << "check" << wire("02 06 30 31 46 32 37 34")
                           << QStringList{sendLine("02 06 30 31 46 32 37 34"), "fault: wrong check value"};
    QTest::newRow("id 0A") << "id 0A" << wire("02 06 30 41 46 32 30 33")
                           << QStringList{sendLine("02 06 30 41 46 32 30 33"), "fault: device ID 0A"};
    QTest::newRow("truncate 4") << "truncate 4" << wire("02 06 30 31")
                                << QStringList{sendLine("02 06 30 31"), "fault: truncated to 4 bytes"};
    QTest::newRow("duplicate") << "duplicate" << wire("02 06 30 31 46 32 37 33 02 06 30 31 46 32 37 33")
                               << QStringList{sendLine("02 06 30 31 46 32 37 33 02 06 30 31 46 32 37 33"),
                                              "fault: sent twice"};
    QTest::newRow("drop") << "drop" << QByteArray() << QStringList{"fault: dropped"};
}

void TestReplyFaultWire::frameFaults()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, arrives);
    QFETCH(QStringList, logged);
    FaultSession console;
    console.session.addReplyFault(std::get<ReplyFault>(parseReplyFault(fault)));
    QCOMPARE(console.lines.last(), "fault set: " + fault);
    DeviceLink device = console.device("127.0.0.1");
    device.send(wireBytes(report01));
    QVERIFY(QTest::qWaitFor([&] { return console.frameLines().size() >= 1 + logged.size(); }, 5000));
    // Nothing more comes: what arrived within a while is all there is.
    const std::string got = receive(device, std::size_t(arrives.size()) + 1, 500ms);
    QCOMPARE(QByteArray::fromStdString(got), arrives);
    QCOMPARE(console.frameLines(), QStringList{QStringLiteral("     Re: %1 ").arg(report01)} + logged);
    QVERIFY(console.failures.isEmpty());
}

void TestReplyFaultWire::connectionEnds_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("line");
    QTest::newRow("close") << "close" << 0 << "fault: connection closed";
    QTest::newRow("reset") << "reset" << int(ECONNRESET) << "fault: connection reset";
}

void TestReplyFaultWire::connectionEnds()
{
    QFETCH(QString, fault);
    QFETCH(int, ending);
    QFETCH(QString, line);
    FaultSession console;
    console.session.addReplyFault(std::get<ReplyFault>(parseReplyFault(fault)));
    DeviceLink device = console.device("127.0.0.1");
    device.send(wireBytes(report01));
    const auto [got, how] = readToEnd(device);
    QCOMPARE(how, ending);
    // A reset may throw away what the device had not read yet; a close never.
    if (ending == 0)
        QCOMPARE(got, wire(reject01));
    else
        QVERIFY(got.isEmpty() || got == wire(reject01));
    const qsizetype report = console.lines.indexOf(QStringLiteral("     Re: %1 ").arg(report01));
    QCOMPARE(console.lines.mid(report), (QStringList{QStringLiteral("     Re: %1 ").arg(report01), sendLine(reject01),
                                                     line, "Client Disconnected"}));
}

// The held frame waits on a timer: the other device's report is answered
// at once meanwhile, and the held one goes no sooner than asked.
void TestReplyFaultWire::delayNeverBlocksAnotherDevice()
{
    FaultSession console;
    console.session.addReplyFault(fault("delay 1500 for 127.0.0.1"));
    DeviceLink late = console.device("127.0.0.1");
    DeviceLink other = console.device("127.0.0.2");
    QElapsedTimer sinceReport;
    sinceReport.start();
    late.send(wireBytes(report01));
    QTRY_VERIFY(console.lines.filter("Re: ").size() == 1);
    other.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(other, 8, 5s)), wire(reject01));
    const double otherAnsweredMs = msSince(sinceReport);
    QVERIFY2(otherAnsweredMs < 1500.0 - earlyToleranceMs, qPrintable(QString::number(otherAnsweredMs)));
    QCOMPARE(QByteArray::fromStdString(receive(late, 8, 8s)), wire(reject01));
    const double lateMs = msSince(sinceReport);
    QVERIFY2(lateMs >= 1500.0 - earlyToleranceMs && lateMs < 1500.0 + lateToleranceMs,
             qPrintable(QString::number(lateMs)));
    // Logged when it went out, the fault's line after it.
    const qsizetype sent = console.lines.lastIndexOf(sendLine(reject01));
    QCOMPARE(console.lines.value(sent + 1), "fault: delayed 1500 ms");
    QCOMPARE(console.session.framesHeld(), 0);
}

void TestReplyFaultWire::splitComesInPiecesWithoutBlocking()
{
    FaultSession console;
    console.session.addReplyFault(fault("split 3 600 for 127.0.0.1"));
    DeviceLink split = console.device("127.0.0.1");
    DeviceLink other = console.device("127.0.0.2");
    QElapsedTimer sinceReport;
    sinceReport.start();
    split.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(split, 3, 5s)), wire("02 06 30"));
    other.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(other, 8, 5s)), wire(reject01));
    const double otherMs = msSince(sinceReport);
    QVERIFY2(otherMs < 600.0 - earlyToleranceMs, qPrintable(QString::number(otherMs)));
    QCOMPARE(QByteArray::fromStdString(receive(split, 3, 5s)), wire("31 46 32"));
    QVERIFY(msSince(sinceReport) >= 600.0 - earlyToleranceMs);
    QCOMPARE(QByteArray::fromStdString(receive(split, 2, 5s)), wire("37 33"));
    QVERIFY(msSince(sinceReport) >= 1200.0 - earlyToleranceMs);
    QCOMPARE(
        console.lines.filter("Send-->: ").filter(QRegularExpression("^Send-->: (02 06 30|31 46 32|37 33) $")).size(),
        3);
    QCOMPARE(console.lines.filter("fault: split").size(), 1);
}

void TestReplyFaultWire::forAddressTouchesOnlyThatDevice()
{
    FaultSession console;
    console.session.addReplyFault(fault("check for 127.0.0.2"));
    DeviceLink plain = console.device("127.0.0.1");
    DeviceLink faulted = console.device("127.0.0.2");
    plain.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(plain, 8, 5s)), wire(reject01));
    faulted.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(faulted, 8, 5s)), wire("02 06 30 31 46 32 37 34"));
    plain.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(plain, 8, 5s)), wire(reject01));
    QCOMPARE(console.lines.filter("fault: ").size(), 1);
}

void TestReplyFaultWire::nextCountsDownOnTheWire()
{
    FaultSession console;
    QSignalSpy changed(&console.session.events(), &SessionEvents::replyFaultsChanged);
    console.session.addReplyFault(fault("check next 2"));
    DeviceLink device = console.device("127.0.0.1");
    const QByteArrayList expected{wire("02 06 30 31 46 32 37 34"), wire("02 06 30 31 46 32 37 34"), wire(reject01)};
    for (const QByteArray &reply : expected) {
        device.send(wireBytes(report01));
        QCOMPARE(QByteArray::fromStdString(receive(device, 8, 5s)), reply);
    }
    QVERIFY(!console.session.hasReplyFaults());
    QCOMPARE(changed.size(), 2);  // set, then gone with its last frame
}

// The draws of mt19937 seeded 5489 against 0.5 * 2^32 pick the 2nd, 5th
// and 8th frames (see test_reply_faults).
void TestReplyFaultWire::seededChanceRepeats()
{
    const QList<bool> expected{false, true, false, false, true, false, false, true};
    for (int run = 0; run < 2; ++run) {
        FaultSession console;
        console.session.addReplyFault(fault("check chance 0.5 seed 5489"));
        DeviceLink device = console.device("127.0.0.1");
        QList<bool> faulted;
        for (int frame = 0; frame < expected.size(); ++frame) {
            device.send(wireBytes(report01));
            const QByteArray reply = QByteArray::fromStdString(receive(device, 8, 5s));
            QVERIFY(reply == wire(reject01) || reply == wire("02 06 30 31 46 32 37 34"));
            faulted << (reply != wire(reject01));
        }
        QCOMPARE(faulted, expected);
    }
}

void TestReplyFaultWire::clearedLeavesTheDesignedBehaviour()
{
    FaultSession console;
    console.session.addReplyFault(fault("check"));
    console.session.addReplyFault(fault("delay 100"));
    console.session.clearReplyFaults();
    QCOMPARE(console.lines.last(), "faults cleared");
    QVERIFY(!console.session.hasReplyFaults());
    DeviceLink device = console.device("127.0.0.1");
    const qsizetype before = console.lines.size();
    QElapsedTimer sent;
    sent.start();
    device.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(device, 8, 5s)), wire(reject01));
    QTRY_COMPARE(console.lines.size(), before + 2);
    QCOMPARE(console.lines.mid(before),
             (QStringList{QStringLiteral("     Re: %1 ").arg(report01), sendLine(reject01)}));
    console.session.listReplyFaults();
    QCOMPARE(console.lines.last(), "faults: none set");
}

QTEST_GUILESS_MAIN(TestReplyFaultWire)
#include "test_reply_fault_wire.moc"
