// SPDX-License-Identifier: GPL-3.0-or-later
// Whom the console takes: --bind listens on one address, --allow accepts
// devices from some networks only and resets the others at accept, before
// any event or list entry, with one log line per address and minute. Tested
// with 127.x.y.z sources on real loopback connections.
#include <QtTest>

#include "support/listening_session.h"
#include "support/loopback.h"
#include "support/process_usage.h"

#include "TServerSocket.h"
#include "Unit1.h"
#include "console_log.h"
#include "console_options.h"
#include "console_session.h"
#include "event_dispatch.h"

#include <QElapsedTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace loopback;

namespace {

// A card report from device 01 (check value worked out by hand) and the
// rejection that answers it when no card is approved.
const char *const report01 = "02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30";
// The check value is the XOR of the bytes after STX, written as two hex characters: 06^30^31^46^32
// = 73, sent as 37 33.
const char *const reject01 = "02 06 30 31 46 32 37 33";

// For networks written into the tests themselves. Text that does not parse ends the whole run, so
// a typo cannot leave a test running with other networks than it names.
IPv4Network network(const char *text)
{
    const auto parsed = parseIPv4Network(QString::fromLatin1(text));
    if (!parsed)
        qFatal("not a network: %s", text);
    return *parsed;
}

// Connects from `source` and waits until the connection is taken or reset.
bool connectionSurvives(int port, const char *source)
{
    // The system completes the TCP handshake before the console accepts, so connecting succeeds
    // for a refused source too. Only what happens on the link afterwards tells the two apart.
    DeviceLink link = connectDevice(port, source);
    // The console sends nothing until a device reports, so this wait for one byte should bring
    // none; it gives a reset the time to arrive.
    const std::string got = receive(link, 1, std::chrono::milliseconds(300));
    return got.empty() && !link.peerClosed();
}

}  // namespace

// Each test that needs a console starts its own session, so no list entry or log line carries
// over. Qt runs networks() once for every row of networks_data().
class TestAllowedNetworks : public QObject {
    Q_OBJECT
private slots:
    void networks_data();
    void networks();
    void othersAreResetAtAccept();
    void aFloodOfRefusalsCostsNothing();
    void bindListensOnOneAddress();
    void optionsAndTitle();
};

void TestAllowedNetworks::networks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("network");  // empty: refused
    QTest::newRow("10.0.0.0/8") << "10.0.0.0/8"
                                << "10.0.0.0/8";
    QTest::newRow("host bits dropped") << "10.1.2.3/8"
                                       << "10.0.0.0/8";
    QTest::newRow("one address") << "127.0.0.2/32"
                                 << "127.0.0.2/32";
    QTest::newRow("everything") << "0.0.0.0/0"
                                << "0.0.0.0/0";
    // 30 bits leave the last two free: 7 is 111 in binary and becomes 100, so the network starts
    // at .4 and ends at .7.
    QTest::newRow("/30") << "192.168.1.7/30"
                         << "192.168.1.4/30";
    // A single address has to be written with its /32, as in the row above; the bare address is
    // refused.
    QTest::newRow("no bits") << "10.0.0.0"
                             << "";
    QTest::newRow("33 bits") << "10.0.0.0/33"
                             << "";
    QTest::newRow("three parts") << "10.0.0/8"
                                 << "";
    QTest::newRow("leading zero") << "10.0.0.0/08"
                                  << "";
    QTest::newRow("sign") << "10.0.0.0/+8"
                          << "";
    QTest::newRow("space") << "10.0.0.0/ 8"
                           << "";
}

void TestAllowedNetworks::networks()
{
    QFETCH(QString, text);
    QFETCH(QString, network);
    const std::optional<IPv4Network> parsed = parseIPv4Network(text);
    // A refused text gives a null QString, which compares equal to the empty one in the table.
    QCOMPARE(parsed ? parsed->text() : QString(), network);
}

// 127.0.0.0/30 holds .0 to .3: .2 is taken, .9 reset at once, five times,
// with one line and no connection of its ever listed.
void TestAllowedNetworks::othersAreResetAtAccept()
{
    SessionOptions options;
    options.allowedNetworks = {network("127.0.0.0/30")};
    ListeningSession console(options);
    QVERIFY(connectionSurvives(console.port, "127.0.0.2"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(!connectionSurvives(console.port, "127.0.0.9"));
    // A second allowed source, after the refusals, shows that the console still accepts and
    // answers.
    DeviceLink allowed = connectDevice(console.port, "127.0.0.3");
    allowed.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(allowed, 8)), wire(reject01));
    QCOMPARE(console.lines.filter(QStringLiteral("Client Connected 127.0.0.9")).size(), 0);
    // Comparing the whole list checks the wording and, at the same time, that five refusals left a
    // single line.
    QCOMPARE(console.lines.filter(QStringLiteral("Refused")),
             QStringList{QStringLiteral("Refused 127.0.0.9: not in the allowed networks")});
    QCOMPARE(console.lines.filter(QStringLiteral("Client Connected")).size(), 2);
    QVERIFY(console.failures.isEmpty());
}

// Thousands of refused connections: no descriptor is kept for them, and an
// allowed device is answered meanwhile.
void TestAllowedNetworks::aFloodOfRefusalsCostsNothing()
{
    SessionOptions options;
    options.allowedNetworks = {network("127.0.0.2/32")};
    ListeningSession console(options);
    DeviceLink allowed = connectDevice(console.port, "127.0.0.2");
    // The count below must already include the console's end of this connection; taken earlier, it
    // would be one too low and the final comparison would fail.
    QVERIFY(QTest::qWaitFor([&] { return console.session.ServerSocket1->count() == 1; }, 5000));
    const int socketsBefore = usage::openSocketCount();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(console.port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QElapsedTimer flood;
    flood.start();
    for (int i = 0; i < 3000; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so the system picks a free one for each connection.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000000u | quint32(10 + i % 200));  // 127.0.0.10 ...
        ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
        ::close(fd);
        // The console accepts from this same event loop. Without a turn now and then its queue of
        // pending connections would fill up and the blocking connect would stall.
        if (i % 100 == 0)
            turnEventLoop();
        // The line count below relies on this limit as well, since an address may be logged again
        // after a minute.
        QVERIFY2(flood.elapsed() < 60000, "the flood took a minute");
    }
    // The loop last turned at i = 2900, so the final 99 connections are still to be dealt with
    // when this report goes out.
    allowed.send(wireBytes(report01));
    QCOMPARE(QByteArray::fromStdString(receive(allowed, 8)), wire(reject01));
    // Polled, because the refused connections are closed only as the event loop gets to them.
    QVERIFY(QTest::qWaitFor([&] { return usage::openSocketCount() <= socketsBefore; }, 5000));
    QCOMPARE(console.session.ServerSocket1->count(), 1);
    // One line for each address, however many times it came.
    QVERIFY2(console.lines.filter(QStringLiteral("Refused")).size() <= 200,
             qPrintable(QString::number(console.lines.filter(QStringLiteral("Refused")).size())));
    QVERIFY(console.failures.isEmpty());
}

void TestAllowedNetworks::bindListensOnOneAddress()
{
    SessionOptions options;
    options.bindAddress = IPv4Address{127, 0, 0, 1};
    ListeningSession console(options);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, DeviceLink::connectTo("127.0.0.2", console.port, "127.0.0.1",
                                                                       std::chrono::seconds(2), turnEventLoop));
    DeviceLink device = DeviceLink::connectTo("127.0.0.1", console.port, "127.0.0.5", std::chrono::seconds(2),
                                              turnEventLoop);
    QVERIFY(QTest::qWaitFor([&] { return console.session.ServerSocket1->count() == 1; }, 5000));
}

void TestAllowedNetworks::optionsAndTitle()
{
    const ConsoleCommandLine parsed = parseConsoleCommandLine(
        {"cardconsole", "--bind", "127.0.0.1", "--allow", "127.0.0.0/30", "--allow", "10.1.0.0/16"}, "1");
    // Without --headless the result holds the window's options; any other outcome gives null here
    // and stops the test before it is used.
    const auto *window = std::get_if<WindowOptions>(&parsed);
    QVERIFY(window);
    QCOMPARE(window->session.bindAddress, std::optional(IPv4Address{127, 0, 0, 1}));
    // The networks keep the order of their --allow options. The extra parentheses keep the commas
    // in the braces from splitting the macro's arguments.
    QCOMPARE(window->session.allowedNetworks, (QList<IPv4Network>{network("127.0.0.0/30"), network("10.1.0.0/16")}));
    TForm1 form(window->session);
    QCOMPARE(form.windowTitle(), QStringLiteral("Zelbrin-zeze Server Socket Operation Test2-Trevasco "
                                                "[listening on 127.0.0.1][allowing 127.0.0.0/30, 10.1.0.0/16]"));

    for (const auto &[arguments, error] :
         {std::pair{QStringList{"--headless", "--bind", "localhost"},
                    QStringLiteral("cardconsole: --bind takes an IPv4 address such as 192.168.0.10, not 'localhost' "
                                   "(see cardconsole --help)\n")},
          std::pair{
              QStringList{"--headless", "--bind", "224.0.0.1"},
              QStringLiteral("cardconsole: --bind takes an address of this machine that devices can connect to, not "
                             "the multicast or broadcast address 224.0.0.1 (see cardconsole --help)\n")},
          std::pair{
              QStringList{"--bind", "255.255.255.255"},
              QStringLiteral("cardconsole: --bind takes an address of this machine that devices can connect to, not "
                             "the multicast or broadcast address 255.255.255.255 (see cardconsole --help)\n")},
          std::pair{QStringList{"--headless", "--allow", "10.0.0.0"},
                    QStringLiteral("cardconsole: --allow takes a network as ADDRESS/BITS, such as 10.0.0.0/8, not "
                                   "'10.0.0.0' (see cardconsole --help)\n")}}) {
        // The parser expects the program's name first, which the table leaves out.
        const ConsoleCommandLine refused = parseConsoleCommandLine(QStringList{"cardconsole"} + arguments, "1");
        const auto *outcome = std::get_if<CommandLineOutcome>(&refused);
        QVERIFY(outcome);
        QCOMPARE(outcome->exitStatus, 2);
        QCOMPARE(outcome->standardError, error);
    }
}

QTEST_MAIN(TestAllowedNetworks)
#include "test_allowed_networks.moc"
