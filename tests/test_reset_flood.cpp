// SPDX-License-Identifier: GPL-3.0-or-later
// Devices that report a card and reset at once, as fast as they can, from
// many loopback hosts: once they stop, the headless console must have let
// every one of them go and answer a new device at once.
#include <QtTest>

#include "child_process.h"
#include "device_link.h"
#include "free_port.h"
#include "support/wire.h"

#include <atomic>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Card 1234567890 from device 01, and the approval it earns, as the
// protocol's worked example writes them.
const std::string cardReport = loopback::wireBytes("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30");
const std::string approval = loopback::wireBytes("02 06 30 31 46 31 37 30");

long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

class TestResetFlood : public QObject {
    Q_OBJECT
private slots:
    void consoleRecoversAtOnceAfterResetFlood();
};

void TestResetFlood::consoleRecoversAtOnceAfterResetFlood()
{
    constexpr int threads = 8;
#ifdef __SANITIZE_ADDRESS__
    // The sanitized console runs many times slower than the devices can
    // connect; a flood it cannot keep up with proves nothing about it, so
    // each device waits its turn (some 2,600 connections a second in all).
    constexpr auto connectionInterval = 3ms;
#else
    constexpr auto connectionInterval = 0ms;
#endif
    constexpr auto floodTime = 10s;
    constexpr int connectionsPerThread = 25000;  // a bound should the machine be very fast
    constexpr int addressesPerThread = 250;      // 2,000 hosts in all

    const int port = freePort();
    ChildProcess console;
    QVERIFY(console.start(
        {CARDCONSOLE_PATH, "--headless", "--port", std::to_string(port), "--approved-card", "1234567890"}));
    const std::optional<std::string> first = console.readLine(5s);
    QVERIFY2(first && first->find("Listen start") != std::string::npos, first ? first->c_str() : "no output");
    // The console blocks on a full pipe; what it says is not checked here.
    std::string out, err;
    const auto drain = [&] {
        console.drainInto(out, err);
        out.clear();
        err.clear();
    };
    std::this_thread::sleep_for(200ms);
    drain();
    const long descriptorsAtStart = console.openDescriptors();
    QVERIFY(descriptorsAtStart > 0);

    std::atomic<long> connections{0};
    const auto floodEnd = Clock::now() + floodTime;
    std::vector<std::thread> flood;
    for (int t = 0; t < threads; ++t) {
        flood.emplace_back([&, t] {
            for (int i = 0; i < connectionsPerThread && Clock::now() < floodEnd; ++i) {
                if constexpr (connectionInterval > 0ms)
                    std::this_thread::sleep_for(connectionInterval);
                const int host = i % addressesPerThread;
                const std::string source = "127." + std::to_string(60 + t) + "." + std::to_string(host / 200) + "."
                                         + std::to_string(host % 200 + 1);
                try {
                    DeviceLink device = DeviceLink::connectTo("127.0.0.1", port, source, 1s);
                    device.send(cardReport);
                    device.reset();
                    ++connections;
                } catch (const std::runtime_error &) {
                    // A full listen queue drops the handshake; try the next.
                }
            }
        });
    }
    while (Clock::now() < floodEnd) {
        drain();
        std::this_thread::sleep_for(10ms);
    }
    for (std::thread &thread : flood) {
        while (thread.joinable()) {
            drain();
            thread.join();
        }
    }
    const auto flooded = Clock::now();
    const long descriptorsAfterFlood = console.openDescriptors();

    // A new device reports its card: the console must answer it at once.
    std::string answer;
    try {
        DeviceLink fresh = DeviceLink::connectTo("127.0.0.1", port, "127.0.0.9", 2s, drain);
        fresh.send(cardReport, drain);
        const auto left = std::max(2000ms - std::chrono::milliseconds(millisecondsSince(flooded)), 1ms);
        answer = fresh.receive(approval.size(), left, drain);
    } catch (const std::runtime_error &problem) {
        qWarning("%s", problem.what());
    }
    const long long answeredMs = millisecondsSince(flooded);

    long descriptorsNow = console.openDescriptors();
    while (descriptorsNow > descriptorsAtStart && millisecondsSince(flooded) < 60000) {
        drain();
        std::this_thread::sleep_for(10ms);
        descriptorsNow = console.openDescriptors();
    }
    const long long releasedMs = millisecondsSince(flooded);

    qInfo("%ld connections reset; descriptors %ld at start, %ld when the flood ended, back to %ld after %lld ms; "
          "a new device answered after %lld ms",
          connections.load(), descriptorsAtStart, descriptorsAfterFlood, descriptorsNow, releasedMs, answeredMs);
    QVERIFY(connections.load() > 1000);
    QCOMPARE(answer, approval);
    QVERIFY2(answeredMs <= 2000, qPrintable(QString::number(answeredMs)));
    QVERIFY2(descriptorsNow <= descriptorsAtStart && releasedMs <= 5000, qPrintable(QString::number(releasedMs)));

    int status = -1;
    QVERIFY(console.terminate(1s, status, drain));
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

QTEST_GUILESS_MAIN(TestResetFlood)
#include "test_reset_flood.moc"
