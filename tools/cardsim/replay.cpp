// SPDX-License-Identifier: GPL-3.0-or-later
// cardsim replay: the device side of every connection in a capture, played
// against a running console with the capture's order and (scaled) timing,
// and what the console sends back compared with what it sent then.
#include "capture_file.h"
#include "commands.h"
#include "device_link.h"
#include "portable_socket.h"
#include "replay_compare.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iostream>
#include <optional>
#include <vector>

namespace {

using Clock = DeviceLink::Clock;
using namespace std::chrono_literals;

// Once every connection holds at least the captured answers, this long with
// nothing more arriving ends the wait: the console pauses 200 ms after each
// frame it sends, so a frame the capture does not have shows up within it.
constexpr auto quietAfterAnswers = 400ms;

// Each connection from its own loopback address, so the console tells the
// devices apart by address as it does in the field: 127.0.0.2, 127.0.0.3, ...
std::string loopbackSourceFor(std::size_t index)
{
    const std::size_t n = index + 2;
    return "127." + std::to_string(n >> 16 & 0xFF) + '.' + std::to_string(n >> 8 & 0xFF) + '.'
         + std::to_string(n & 0xFF);
}

struct ReplayedConnection {
    std::optional<DeviceLink> link;
    std::string source;
    std::string received;
    bool reading = false;  // still open for the console's bytes
    std::string failure;   // why the replay could not play its part
};

class Replay {
public:
    Replay(const SimulatorOptions &options, const Capture &capture)
        : m_options(options), m_capture(capture), m_connections(capture.connections.size())
    {
        const bool loopback = options.host.rfind("127.", 0) == 0;
        for (std::size_t i = 0; i < m_connections.size(); ++i)
            m_connections[i].source = !options.sourceAddress.empty() ? options.sourceAddress
                                    : loopback                       ? loopbackSourceFor(i)
                                                                     : std::string();
    }

    // Each event when its time comes: the gap since the one before, as
    // captured and scaled by --speed, but never more than --max-gap (a
    // capture's clock may jump by days); a clock that went back makes no
    // wait at all.
    void play()
    {
        auto due = Clock::now();
        double previousSeconds = 0;
        for (const CaptureEvent &event : m_capture.events) {
            if (event.kind == CaptureEvent::Kind::ConsoleBytes)
                continue;
            const double gap = std::clamp((event.seconds - previousSeconds) / m_options.speed, 0.0,
                                          m_options.maxGapSeconds);
            due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gap));
            previousSeconds = event.seconds;
            collectUntil(due);
            act(event);
        }
        awaitAnswers();
    }

    // Each difference on its own line; none when everything matched.
    std::vector<std::string> differences() const
    {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < m_connections.size(); ++i) {
            const ReplayedConnection &connection = m_connections[i];
            const std::string from = connection.source.empty() ? std::string("the system's address")
                                                               : connection.source;
            if (auto line = replayDifference(i + 1, m_capture.connections[i], from, connection.received))
                lines.push_back(*line);
            if (!connection.failure.empty())
                lines.push_back("connection " + std::to_string(i + 1) + " (" + m_capture.connections[i].device
                                + "): " + connection.failure);
        }
        return lines;
    }

    // Why not one connection could be opened (no console listening, say),
    // or nothing when one could.
    std::string noneOpened() const
    {
        if (m_opened > 0 || m_connections.empty())
            return {};
        return m_connections.front().failure;
    }

private:
    void act(const CaptureEvent &event)
    {
        ReplayedConnection &connection = m_connections[event.connection];
        if (!connection.failure.empty())
            return;  // said once; the rest of this connection cannot be played
        const auto timeout = std::chrono::milliseconds(m_options.timeoutMs);
        try {
            switch (event.kind) {
            case CaptureEvent::Kind::Open:
                connection.link.emplace(
                    DeviceLink::connectTo(m_options.host, m_options.port, connection.source, timeout));
                connection.reading = true;
                ++m_opened;
                break;
            case CaptureEvent::Kind::DeviceBytes:
                if (!connection.link)
                    throw std::runtime_error("a segment after the connection ended");
                connection.link->send(event.bytes, timeout);
                break;
            case CaptureEvent::Kind::DeviceClose:
                // Only the device's half: the console may still answer.
                if (connection.link)
                    ::shutdown(connection.link->descriptor(), SHUT_WR);  // BSD and Winsock alike
                break;
            case CaptureEvent::Kind::DeviceReset:
                if (connection.link) {
                    collect(connection);
                    connection.link->reset();
                    connection.link.reset();
                    connection.reading = false;
                }
                break;
            case CaptureEvent::Kind::ConsoleBytes: break;
            }
        } catch (const ResourceExhausted &error) {
            // Not the console's doing: no later connection could be judged.
            throw ResourceExhausted("connection " + std::to_string(event.connection + 1) + " of "
                                        + std::to_string(m_connections.size()) + " ("
                                        + m_capture.connections[event.connection].device + "): " + error.what(),
                                    error.error);
        } catch (const std::exception &error) {
            connection.failure = error.what();
        }
    }

    // Takes what the console sent on one connection so far.
    void collect(ReplayedConnection &connection)
    {
        if (!connection.link || !connection.reading)
            return;
        connection.received += connection.link->takeAvailable();  // at most readLimit a turn
        if (connection.link->peerClosed())
            connection.reading = false;
    }

    // Reads whatever the console sends until `until`; returns whether any
    // byte arrived.
    bool collectUntil(Clock::time_point until)
    {
        bool arrived = false;
        for (;;) {
            std::vector<portable::PollEntry> watched;
            std::vector<ReplayedConnection *> owners;
            for (ReplayedConnection &connection : m_connections) {
                if (connection.link && connection.reading) {
                    watched.push_back({connection.link->descriptor(), POLLIN, 0});
                    owners.push_back(&connection);
                }
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return arrived;
            const int ready = portable::poll(watched.data(), watched.size(), int(std::min<long long>(left, 1000)));
            if (ready < 0 && !portable::interrupted(portable::lastError()))
                throw std::runtime_error("poll failed");
            for (std::size_t i = 0; ready > 0 && i < watched.size(); ++i) {
                if (watched[i].revents) {
                    const std::size_t before = owners[i]->received.size();
                    collect(*owners[i]);
                    arrived = arrived || owners[i]->received.size() > before;
                }
            }
        }
    }

    bool allAnswered() const
    {
        for (std::size_t i = 0; i < m_connections.size(); ++i) {
            if (m_connections[i].received.size() < m_capture.connections[i].console.size())
                return false;
        }
        return true;
    }

    // After the last device segment: up to --wait for the console's answers;
    // once every connection holds at least the captured bytes, a short quiet
    // spell ends it early.
    void awaitAnswers()
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(m_options.waitMs);
        while (Clock::now() < deadline) {
            if (allAnswered()) {
                const auto quietUntil = std::min(deadline, Clock::now() + quietAfterAnswers);
                if (!collectUntil(quietUntil))
                    return;
            } else {
                collectUntil(std::min(deadline, Clock::now() + 50ms));
            }
        }
    }

    const SimulatorOptions &m_options;
    const Capture &m_capture;
    std::vector<ReplayedConnection> m_connections;
    std::size_t m_opened = 0;
};

}  // namespace

int runReplay(const SimulatorOptions &options)
{
    Capture capture;
    try {
        capture = readCapture(options.captureFile, options.capturePort);
    } catch (const CaptureError &error) {
        std::cerr << "cardsim: " << error.what() << '\n';
        return exitOther;
    }
    if (capture.connections.empty()) {
        std::cerr << "cardsim: the capture " << options.captureFile << " holds no TCP connection to port "
                  << options.capturePort << '\n';
        return exitOther;
    }

    Replay replay(options, capture);
    try {
        replay.play();
    } catch (const ResourceExhausted &error) {
        std::cerr << "cardsim: the replay ran out of system resources at " << error.what();
        if (const long limit = portable::openFileLimit(); error.error == EMFILE && limit >= 0)
            std::cerr << " (the open-file limit is " << limit << "; ulimit -n raises it)";
        std::cerr << "; nothing was compared\n";
        return exitResources;
    }
    if (const std::string failure = replay.noneOpened(); !failure.empty()) {
        std::cerr << "cardsim: " << failure << '\n';
        return exitOther;
    }
    const std::vector<std::string> differences = replay.differences();
    std::size_t consoleBytes = 0;
    for (const CapturedConnection &connection : capture.connections)
        consoleBytes += connection.console.size();
    const std::size_t count = capture.connections.size();
    const std::string summary = std::to_string(count) + (count == 1 ? " connection, " : " connections, ")
                              + std::to_string(consoleBytes) + " bytes from the console in the capture";
    if (differences.empty()) {
        std::cout << "replay: " << summary << ": all match\n";
        return 0;
    }
    std::cout << "replay: " << summary << ": " << differences.size()
              << (differences.size() == 1 ? " difference\n" : " differences\n");
    for (const std::string &line : differences)
        std::cout << line << '\n';
    return exitDifferent;
}
