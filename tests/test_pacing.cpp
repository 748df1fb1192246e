// SPDX-License-Identifier: GPL-3.0-or-later
// Pacing per device (--pacing device): each device's frames at least the
// pause apart, in order, other devices served meanwhile, frames held for a
// device that goes away dropped and reported; the option on both fronts and
// in the window's title. The console's own pause is covered where it always
// was (test_commands, test_card_reports) and is left as it is.
#include <QtTest>

#include "console_options.h"
#include "support/headless_process.h"
#include "support/loopback.h"

#include "TServerSocket.h"
#include "Unit1.h"
#include "console_log.h"
#include "event_dispatch.h"
#include "outgoing_queue.h"
#include "reply_fault.h"

#include <QDateTime>

#include <QElapsedTimer>

#include <chrono>
#include <sys/socket.h>
#include <sys/uio.h>

using namespace loopback;
using namespace std::chrono_literals;

namespace {

// Worked out by hand (see test_card_reports): a card report from device 01
// for card 1234567890, and the approve frame that answers it.
const char *const cardReport01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
const char *const approve01 = "02 06 30 31 46 31 37 30";
const char *const poll01 = "02 05 30 31 52 35 36";
const QString designedTitle = QStringLiteral("Zelbrin-zeze Server Socket Operation Test2-Trevasco ");
// Both ends' clocks are the kernel's; this covers the rounding of the
// console's timer and the receive stamps, far below any pause worth the name.
constexpr double clockToleranceMs = 2.0;

// A frame as the device got it, with the time the kernel received it (not
// when this thread came round to reading it).
struct Arrival {
    QByteArray bytes;
    double atMs = 0;
};

void stampArrivals(DeviceLink &device)
{
    const int on = 1;
    ::setsockopt(device.descriptor(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

// Reads one frame of `size` bytes, keeping the event loop turning; the
// frames of these tests arrive far enough apart that one read takes one.
std::optional<Arrival> receiveFrame(DeviceLink &device, int size, int timeoutMs = 5000)
{
    Arrival arrival;
    QElapsedTimer waited;
    waited.start();
    while (arrival.bytes.size() < size) {
        char buffer[64];
        char control[CMSG_SPACE(sizeof(timespec))];
        iovec part{buffer, std::size_t(size - arrival.bytes.size())};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(device.descriptor(), &message, MSG_DONTWAIT);
        if (got == 0)
            return std::nullopt;
        if (got < 0) {
            if (waited.elapsed() > timeoutMs)
                return std::nullopt;
            turnEventLoop();
            continue;
        }
        for (cmsghdr *item = CMSG_FIRSTHDR(&message); item; item = CMSG_NXTHDR(&message, item)) {
            if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SCM_TIMESTAMPNS && arrival.bytes.isEmpty()) {
                timespec stamp;
                std::memcpy(&stamp, CMSG_DATA(item), sizeof stamp);
                arrival.atMs = double(stamp.tv_sec) * 1e3 + double(stamp.tv_nsec) / 1e6;
            }
        }
        arrival.bytes.append(buffer, got);
    }
    return arrival;
}

QString gaps(const std::vector<Arrival> &arrivals)
{
    QStringList text;
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        text << QString::number(arrivals[i].atMs - arrivals[i - 1].atMs, 'f', 2);
    return text.join(", ");
}

// The window, offscreen, pacing per device, its failures recorded.
class PacedConsole {
public:
    TForm1 form{SendPacing::Device};
    QStringList failures;
    QStringList protocolLines;

    PacedConsole()
    {
        m_previousReporter = setFailureReporter([this](const QString &message) { failures << message; });
        QObject::connect(&form.protocolView(), &ConsoleLog::lineAppended,
                         [this](const QString &line) { protocolLines << line; });
        form.show();
    }
    ~PacedConsole() { setFailureReporter(m_previousReporter); }
    ConsoleSession &session() { return form.session(); }

    int listen()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int port = freePort();
            form.setOperatorField(OperatorField::Port, QString::number(port));
            dispatchEvent([&] { form.Button1Click(); });
            if (form.ServerSocket1->isActive())
                return port;
            failures.clear();
        }
        qFatal("the console did not start listening");
    }
    DeviceLink device(int port, const std::string &sourceAddress)
    {
        const int before = form.ServerSocket1->count();
        DeviceLink link = connectDevice(port, sourceAddress);
        stampArrivals(link);
        if (!QTest::qWaitFor([&] { return form.ServerSocket1->count() > before; }, 5000))
            qFatal("the console did not accept the device from %s", sourceAddress.c_str());
        return link;
    }
    void sendFrame(int position, const QByteArray &bytes)
    {
        dispatchEvent([&] { session().sendFrame(QString::number(position), bytes.toStdString()); });
    }
    qsizetype sendLines() const { return protocolLines.filter(QStringLiteral("Send-->: ")).size(); }

private:
    FailureReporter m_previousReporter;
};

QString sendLine(const char *spacedHex)
{
    return QStringLiteral("Send-->: ") + QString::fromLatin1(spacedHex) + u' ';
}

}  // namespace

class TestPacing : public QObject {
    Q_OBJECT
private slots:
    void framesToOneDeviceKeepThePause_data();
    void framesToOneDeviceKeepThePause();
    void otherDevicesAreServedDuringAPause();
    void faultedFramesKeepTheirDevicesPace_data();
    void faultedFramesKeepTheirDevicesPace();
    void heldFramesOfADeviceThatLeavesAreDropped_data();
    void heldFramesOfADeviceThatLeavesAreDropped();
    void heldFramesAreBounded();
    void queueHoldsAFrameUntilItsMoment();
    void devicesLeavingWhileOthersWait();
    void headlessConsolePacesPerDevice();
    void pacingOption_data();
    void pacingOption();
    void windowShowsThePacing();
};

// Frames sent by hand in a burst leave in the order given, each one the
// pause after the one before, and each is logged when it goes out.
void TestPacing::framesToOneDeviceKeepThePause_data()
{
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::newRow("two polls") << QList<QByteArray>{wire(poll01), wire(poll01)};
    QTest::newRow("02 05 30 31 52 35 36, 02 06 30 31 46 31 37 30, 02 06 30 31 46 32 37 33, 02 05 30 31 52 35 36")
        << QList<QByteArray>{wire(poll01), wire(approve01), wire("02 06 30 31 46 32 37 33"), wire(poll01)};
}

void TestPacing::framesToOneDeviceKeepThePause()
{
    QFETCH(QList<QByteArray>, frames);
    PacedConsole console;
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    const qsizetype linesBefore = console.protocolLines.size();

    QElapsedTimer commands;
    commands.start();
    for (const QByteArray &frame : frames)
        console.sendFrame(0, frame);
    // Nothing blocked: the burst was taken at once, and only the first frame
    // is out (and logged) yet.
    QVERIFY2(commands.elapsed() < 100, qPrintable(QString::number(commands.elapsed())));
    QCOMPARE(console.protocolLines.mid(linesBefore), QStringList{sendLine(poll01)});
    QCOMPARE(console.session().framesHeld(), int(frames.size()) - 1);

    std::vector<Arrival> arrivals;
    for (const QByteArray &frame : frames) {
        const std::optional<Arrival> arrival = receiveFrame(device, int(frame.size()));
        QVERIFY(arrival);
        QCOMPARE(arrival->bytes, frame);
        arrivals.push_back(*arrival);
    }
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals[i].atMs - arrivals[i - 1].atMs >= 200 - clockToleranceMs, qPrintable(gaps(arrivals)));
    QStringList expected;
    for (const QByteArray &frame : frames)
        expected << QStringLiteral("Send-->: ") + QString::fromLatin1(frame.toHex(' ').toUpper()) + u' ';
    QTRY_COMPARE(console.protocolLines.mid(linesBefore), expected);
    QCOMPARE(console.session().framesHeld(), 0);
    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('\n')));
}

// A device whose second report waits for its pause does not hold up another
// device's report, which is answered at once.
void TestPacing::otherDevicesAreServedDuringAPause()
{
    PacedConsole console;
    console.form.setOperatorField(OperatorField::ApprovedCard, QStringLiteral("1234567890"));
    const int port = console.listen();
    DeviceLink first = console.device(port, "127.0.0.2");
    DeviceLink second = console.device(port, "127.0.0.3");

    first.send(wireBytes(cardReport01));
    const std::optional<Arrival> firstAnswer = receiveFrame(first, 8);
    QVERIFY(firstAnswer);
    QCOMPARE(firstAnswer->bytes, wire(approve01));

    first.send(wireBytes(cardReport01));
    QTRY_COMPARE(console.session().framesHeld(), 1);  // the first device's pause is not over
    second.send(wireBytes(cardReport01));
    const std::optional<Arrival> secondDevicesAnswer = receiveFrame(second, 8);
    const std::optional<Arrival> repeatedAnswer = receiveFrame(first, 8);
    QVERIFY(secondDevicesAnswer && repeatedAnswer);
    QCOMPARE(secondDevicesAnswer->bytes, wire(approve01));
    QCOMPARE(repeatedAnswer->bytes, wire(approve01));

    QVERIFY2(repeatedAnswer->atMs - firstAnswer->atMs >= 200 - clockToleranceMs,
             qPrintable(QString::number(repeatedAnswer->atMs - firstAnswer->atMs)));
    // Well before: the other device was answered inside the first one's pause.
    QVERIFY2(secondDevicesAnswer->atMs < repeatedAnswer->atMs - 50,
             qPrintable(QStringLiteral("%1 ms before").arg(repeatedAnswer->atMs - secondDevicesAnswer->atMs)));
    // Logged as they went out: the second device's answer first.
    const QStringList sends = console.protocolLines.filter(QStringLiteral("Send-->: "));
    QCOMPARE(sends, QStringList(3, sendLine(approve01)));
    const qsizetype secondReportLine = console.protocolLines.lastIndexOf(QStringLiteral("     Re: ")
                                                                         + QString::fromLatin1(cardReport01) + u' ');
    QCOMPARE(console.protocolLines.mid(secondReportLine),
             (QStringList{console.protocolLines[secondReportLine], sendLine(approve01), sendLine(approve01)}));
    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('\n')));
}

// A fault changes what a device gets, not when: its frames still go through
// its own lane, the pause apart (a delay on top), and another device is
// answered at once meanwhile, whatever the fault.
void TestPacing::faultedFramesKeepTheirDevicesPace_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<double>("firstAfterMs");  // the first answer's least time after its report
    QTest::addColumn<double>("gapMs");         // between the two answers, at least
    // Worked out by hand from the approve frame 02 06 30 31 46 31 37 30.
    QTest::newRow("check") << "check" << wire("02 06 30 31 46 31 37 31") << 0.0 << 200.0;
    QTest::newRow("id 7F: 06^37^46^46^31 = 00") << "id 7F" << wire("02 06 37 46 46 31 30 30") << 0.0 << 200.0;
    QTest::newRow("truncate 5") << "truncate 5" << wire("02 06 30 31 46") << 0.0 << 200.0;
    QTest::newRow("duplicate") << "duplicate" << wire("02 06 30 31 46 31 37 30 02 06 30 31 46 31 37 30") << 0.0
                               << 200.0;
    QTest::newRow("delay 300") << "delay 300" << wire(approve01) << 300.0 << 500.0;
}

void TestPacing::faultedFramesKeepTheirDevicesPace()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, answer);
    QFETCH(double, firstAfterMs);
    QFETCH(double, gapMs);
    PacedConsole console;
    console.form.setOperatorField(OperatorField::ApprovedCard, QStringLiteral("1234567890"));
    const int port = console.listen();
    DeviceLink faulted = console.device(port, "127.0.0.2");
    DeviceLink other = console.device(port, "127.0.0.3");
    // The kernel turns receive stamps on a moment after the first socket
    // asks for them; packets before that come without.
    QTest::qWait(100);
    const auto parsed = parseReplyFault(fault + QStringLiteral(" for 127.0.0.2"));
    QVERIFY(std::holds_alternative<ReplyFault>(parsed));
    console.session().addReplyFault(std::get<ReplyFault>(parsed));

    const double firstReportMs = double(QDateTime::currentMSecsSinceEpoch());
    faulted.send(wireBytes(cardReport01));
    const std::optional<Arrival> firstAnswer = receiveFrame(faulted, int(answer.size()));
    QVERIFY(firstAnswer);
    QCOMPARE(firstAnswer->bytes, answer);
    QVERIFY(firstAnswer->atMs > 0);
    QVERIFY2(firstAnswer->atMs - firstReportMs >= firstAfterMs - clockToleranceMs - 1,
             qPrintable(QString::number(firstAnswer->atMs - firstReportMs)));

    faulted.send(wireBytes(cardReport01));
    QTRY_COMPARE(console.session().framesHeld(), 1);  // the faulted device's pause is not over
    const double otherReportMs = double(QDateTime::currentMSecsSinceEpoch());
    other.send(wireBytes(cardReport01));
    const std::optional<Arrival> othersAnswer = receiveFrame(other, 8);
    const std::optional<Arrival> secondAnswer = receiveFrame(faulted, int(answer.size()));
    QVERIFY(othersAnswer && secondAnswer);
    QCOMPARE(othersAnswer->bytes, wire(approve01));
    QCOMPARE(secondAnswer->bytes, answer);
    QVERIFY(othersAnswer->atMs > 0 && secondAnswer->atMs > 0);
    // The millisecond clock of the report's send is rounded down: 1 ms more.
    QVERIFY2(othersAnswer->atMs - otherReportMs < 50.0,
             qPrintable(QString::number(othersAnswer->atMs - otherReportMs)));
    QVERIFY2(secondAnswer->atMs - firstAnswer->atMs >= gapMs - clockToleranceMs,
             qPrintable(QString::number(secondAnswer->atMs - firstAnswer->atMs)));
    QCOMPARE(console.protocolLines.filter(QStringLiteral("fault: ")).size(), 2);
    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('\n')));
}

void TestPacing::heldFramesOfADeviceThatLeavesAreDropped_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("device closes") << "close";
    QTest::newRow("device resets") << "reset";
    QTest::newRow("operator presses DISCON") << "discon";
}

void TestPacing::heldFramesOfADeviceThatLeavesAreDropped()
{
    QFETCH(QString, how);
    PacedConsole console;
    const int port = console.listen();
    DeviceLink leaving = console.device(port, "127.0.0.2");
    for (int i = 0; i < 4; ++i)
        console.sendFrame(0, wire(poll01));
    QCOMPARE(console.session().framesHeld(), 3);
    QVERIFY(receiveFrame(leaving, 7));
    // Listed, so that the error handler of a reset names the entry.
    dispatchEvent([&] { console.form.Timer1Timer(); });

    if (how == "close")
        leaving.close();
    else if (how == "reset")
        leaving.reset();
    else
        dispatchEvent([&] { console.form.Button4Click(); });

    const QString dropped = QStringLiteral(
        "3 frames waiting for 127.0.0.2 were not sent: the device went away during its pause");
    QTRY_COMPARE(console.failures, QStringList{dropped});
    QCOMPARE(console.session().framesHeld(), 0);
    // Past the three pauses nothing more was sent or logged.
    QTest::qWait(700);
    QCOMPARE(console.sendLines(), 1);
    QCOMPARE(console.failures, QStringList{dropped});
}

// Each device holds at most 64 frames; one more is refused, neither sent nor
// logged, and the ones held still go out.
void TestPacing::heldFramesAreBounded()
{
    PacedConsole console;
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    for (int i = 0; i < 1 + 64; ++i)
        console.sendFrame(0, wire(poll01));
    QCOMPARE(console.failures, QStringList{});
    console.sendFrame(0, wire(approve01));
    QCOMPARE(console.failures,
             QStringList{QStringLiteral(
                 "The frame for 127.0.0.2 was not sent: 64 frames already wait for that device's pause")});
    QCOMPARE(console.session().framesHeld(), 64);
    QCOMPARE(console.sendLines(), 1);
    QVERIFY(receiveFrame(device, 7));
    const std::optional<Arrival> next = receiveFrame(device, 7);
    QVERIFY(next);
    QCOMPARE(next->bytes, wire(poll01));
    QCOMPARE(console.session().framesHeld(), 63);
}

// The queue under the pacing, on its own: a frame may also wait for a
// moment, and what is submitted after it waits behind it.
void TestPacing::queueHoldsAFrameUntilItsMoment()
{
    PacedConsole console;
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    TCustomWinSocket *connection = console.form.ServerSocket1->connectionAt(0);
    QStringList released;
    OutgoingQueue queue(2,
                        [&](TCustomWinSocket &to, const OutgoingFrame &frame, bool held) {
                            released << QString::fromLatin1(frame.bytes) + (held ? " held" : " at once");
                            to.send(frame.bytes);
                        },
                        {});
    const auto frame = [](const char *bytes) {
        OutgoingFrame outgoing;
        outgoing.bytes = bytes;
        return outgoing;
    };

    const auto start = OutgoingQueue::Clock::now();
    QElapsedTimer sinceSubmit;
    sinceSubmit.start();
    QCOMPARE(queue.submit(*connection, frame("first"), {{}, start + 150ms, {}}), OutgoingQueue::Outcome::Held);
    QCOMPARE(queue.submit(*connection, frame("second"), {}), OutgoingQueue::Outcome::Held);
    QCOMPARE(queue.submit(*connection, frame("third"), {}), OutgoingQueue::Outcome::Full);
    QCOMPARE(queue.heldFor(*connection), 2);
    QCOMPARE(QByteArray::fromStdString(receive(device, 11)), QByteArray("firstsecond"));
    QVERIFY2(sinceSubmit.elapsed() >= 150, qPrintable(QString::number(sinceSubmit.elapsed())));
    QCOMPARE(released, (QStringList{"first held", "second held"}));
    QCOMPARE(queue.submit(*connection, frame("fourth"), {}), OutgoingQueue::Outcome::Sent);
    QCOMPARE(released.last(), QStringLiteral("fourth at once"));
}

// Forty devices are answered, report again, and every other one resets
// while its second answer waits: those that stay get both, a pause apart;
// those that left are dropped and reported, one failure each.
void TestPacing::devicesLeavingWhileOthersWait()
{
    PacedConsole console;
    console.form.setOperatorField(OperatorField::ApprovedCard, QStringLiteral("1234567890"));
    const int port = console.listen();
    std::vector<DeviceLink> devices;
    for (int n = 0; n < 40; ++n)
        devices.push_back(console.device(port, "127.0.1." + std::to_string(n + 1)));
    dispatchEvent([&] { console.form.Timer1Timer(); });

    std::vector<Arrival> firstAnswers;
    for (DeviceLink &device : devices)
        device.send(wireBytes(cardReport01));
    for (DeviceLink &device : devices) {
        const std::optional<Arrival> answer = receiveFrame(device, 8);
        QVERIFY(answer);
        firstAnswers.push_back(*answer);
    }
    for (std::size_t n = 0; n < devices.size(); ++n)
        devices[n].send(wireBytes(cardReport01));
    QTRY_COMPARE(console.protocolLines.count(QStringLiteral("     Re: ") + QString::fromLatin1(cardReport01) + u' '),
                 80);
    for (std::size_t n = 1; n < devices.size(); n += 2)
        devices[n].reset();

    for (std::size_t n = 0; n < devices.size(); n += 2) {
        const std::optional<Arrival> answer = receiveFrame(devices[n], 8);
        QVERIFY(answer);
        QCOMPARE(answer->bytes, wire(approve01));
        QVERIFY2(answer->atMs - firstAnswers[n].atMs >= 200 - clockToleranceMs,
                 qPrintable(QString::number(answer->atMs - firstAnswers[n].atMs)));
    }
    QTRY_COMPARE(console.session().framesHeld(), 0);
    QTRY_COMPARE(console.failures.size(), 20);
    for (const QString &failure : console.failures)
        QVERIFY2(failure.startsWith("1 frame waiting for 127.0.1.")
                     && failure.endsWith(" was not sent: the device went away during its pause"),
                 qPrintable(failure));
    QCOMPARE(console.sendLines(), 40 + 20);
}

// The headless console with --pacing device: the same order on the wire and
// in its standard output.
void TestPacing::headlessConsolePacesPerDevice()
{
    HeadlessProcess console({"--pacing", "device", "--approved-card", "1234567890"});
    QVERIFY(console.listening());
    DeviceLink first = connectDevice(console.port(), "127.0.0.2");
    DeviceLink second = connectDevice(console.port(), "127.0.0.3");
    stampArrivals(first);
    stampArrivals(second);
    QVERIFY(!console.awaitLine("Client Connected 127.0.0.2").isEmpty());
    QVERIFY(!console.awaitLine("Client Connected 127.0.0.3").isEmpty());

    first.send(wireBytes(cardReport01));
    const std::optional<Arrival> firstAnswer = receiveFrame(first, 8);
    first.send(wireBytes(cardReport01));
    // The report is in once its line is written; its answer then waits.
    QTRY_COMPARE(console.output().count(QStringLiteral("Re: ") + QString::fromLatin1(cardReport01)), 2);
    second.send(wireBytes(cardReport01));
    const std::optional<Arrival> secondDevicesAnswer = receiveFrame(second, 8);
    const std::optional<Arrival> repeatedAnswer = receiveFrame(first, 8);
    QVERIFY(firstAnswer && secondDevicesAnswer && repeatedAnswer);
    QCOMPARE(repeatedAnswer->bytes, wire(approve01));
    QVERIFY2(repeatedAnswer->atMs - firstAnswer->atMs >= 200 - clockToleranceMs,
             qPrintable(QString::number(repeatedAnswer->atMs - firstAnswer->atMs)));
    QVERIFY2(secondDevicesAnswer->atMs < repeatedAnswer->atMs - 50,
             qPrintable(QStringLiteral("%1 ms before").arg(repeatedAnswer->atMs - secondDevicesAnswer->atMs)));
    QTRY_COMPARE(console.output().count(sendLine(approve01)), 3);
    QCOMPARE(console.errors(), QString());
}

void TestPacing::pacingOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("front");  // "window", "headless" or "usage"
    QTest::addColumn<int>("pacing");     // SendPacing, when not a usage error
    QTest::addColumn<QString>("error");
    const int global = int(SendPacing::Global), device = int(SendPacing::Device);
    QTest::newRow("window, device") << QStringList{"--pacing", "device"} << "window" << device << "";
    QTest::newRow("window, global") << QStringList{"--pacing", "global"} << "window" << global << "";
    QTest::newRow("window, --pacing=device") << QStringList{"--pacing=device"} << "window" << device << "";
    QTest::newRow("headless default") << QStringList{"--headless"} << "headless" << global << "";
    QTest::newRow("headless, device") << QStringList{"--headless", "--pacing", "device"} << "headless" << device << "";
    QTest::newRow("unknown mode")
        << QStringList{"--pacing", "fast"} << "usage" << 0
        << "cardconsole: --pacing takes global or device, not 'fast' (see cardconsole --help)\n";
    QTest::newRow("mode in capitals")
        << QStringList{"--headless", "--pacing", "Device"} << "usage" << 0
        << "cardconsole: --pacing takes global or device, not 'Device' (see cardconsole --help)\n";
    QTest::newRow("no mode") << QStringList{"--pacing"} << "usage" << 0
                             << "cardconsole: Missing value after '--pacing'. (see cardconsole --help)\n";
    QTest::newRow("window with a headless option")
        << QStringList{"--pacing", "device", "--port", "9000"} << "usage" << 0
        << "cardconsole: the window takes no options but --pacing, --fault, --capture, --bind, --allow and --language; "
           "add --headless to run without it (see cardconsole --help)\n";
}

void TestPacing::pacingOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, front);
    QFETCH(int, pacing);
    QFETCH(QString, error);
    const ConsoleCommandLine parsed = parseConsoleCommandLine(QStringList{"cardconsole"} + arguments, "1");
    if (front == "usage") {
        const auto *outcome = std::get_if<CommandLineOutcome>(&parsed);
        QVERIFY(outcome);
        QCOMPARE(outcome->exitStatus, 2);
        QCOMPARE(outcome->standardError, error);
    } else if (front == "window") {
        const auto *window = std::get_if<WindowOptions>(&parsed);
        QVERIFY(window);
        QCOMPARE(int(window->session.pacing), pacing);
    } else {
        const auto *headless = std::get_if<HeadlessOptions>(&parsed);
        QVERIFY(headless);
        QCOMPARE(int(headless->session.pacing), pacing);
    }
}

void TestPacing::windowShowsThePacing()
{
    TForm1 designed;
    QCOMPARE(designed.windowTitle(), designedTitle);
    QCOMPARE(designed.session().pacing(), SendPacing::Global);
    TForm1 paced(SendPacing::Device);
    QCOMPARE(paced.windowTitle(), designedTitle + QStringLiteral("[pacing per device]"));
    QCOMPARE(paced.session().pacing(), SendPacing::Device);
}

QTEST_MAIN(TestPacing)
#include "test_pacing.moc"
