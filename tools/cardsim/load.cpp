// SPDX-License-Identifier: GPL-3.0-or-later
// cardsim load: many devices, each from its own loopback address, reporting
// cards and timing the console's answers.
#include "commands.h"
#include "console_reply.h"
#include "device_link.h"
#include "percentile.h"
#include "piece_buffer.h"
#include "portable_socket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = DeviceLink::Clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct SimulatedDevice {
    DeviceLink link;
    std::string id;
    PieceBuffer pieces;
    int reportsSent = 0;
    bool awaiting = false;
    Clock::time_point sentAt;
    Clock::time_point nextReportAt;
};

// 127.100.x.y: a separate host per device, apart from the usual 127.0.0.1.
std::string sourceAddressFor(int index)
{
    return "127.100." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
}

std::string deviceIdFor(int index)
{
    return byteToHex(static_cast<std::uint8_t>((index + 1) % 256));
}

// The answers that were not the approval or rejection a device could take,
// by what was wrong first.
struct WrongAnswers {
    long length = 0;      // a length byte or a frame size other than the answer's, or a frame cut short
    long deviceId = 0;    // another device's ID
    long checkValue = 0;  // a check value that does not fit the bytes
    long unasked = 0;     // anything else: not an answer, or one nobody waited for

    long total() const;
};

// How each count is named where the results list them, in that order.
struct WrongKind {
    const char *name;
    long WrongAnswers::*count;
};

constexpr WrongKind wrongKinds[] = {
    {"length or cut short", &WrongAnswers::length},
    {"device ID", &WrongAnswers::deviceId},
    {"check value", &WrongAnswers::checkValue},
    {"unasked", &WrongAnswers::unasked},
};

long WrongAnswers::total() const
{
    long sum = 0;
    for (const WrongKind &kind : wrongKinds)
        sum += this->*kind.count;
    return sum;
}

// An approval or a rejection by its command bytes, wherever its length
// byte puts its end.
bool readsAsAnswer(const std::string &piece)
{
    return piece.size() >= 6 && piece[0] == STX && (piece.compare(4, 2, "F1") == 0 || piece.compare(4, 2, "F2") == 0);
}

// Counts what is wrong with an answer to device `id`'s report; false when
// nothing is: the 8-byte frame with length byte 06, that ID and its check value.
bool countWrongAnswer(const std::string &answer, const std::string &id, WrongAnswers &wrong)
{
    if (answer.size() != 8 || answer[1] != 0x06)
        ++wrong.length;
    else if (deviceIdOf(answer) != id)
        ++wrong.deviceId;
    else if (answer.compare(6, 2, checkValue(std::string_view(answer).substr(1, 5))) != 0)
        ++wrong.checkValue;
    else
        return false;
    return true;
}

// The devices, each reporting in turn, and what came back.
class LoadRun {
public:
    explicit LoadRun(const SimulatorOptions &options)
        : m_options(options),
          m_timeout(std::chrono::milliseconds(options.timeoutMs)),
          m_interval(std::chrono::milliseconds(options.intervalMs))
    {
        m_devices.reserve(std::size_t(options.devices));
        for (int i = 0; i < options.devices; ++i) {
            const std::string source = options.sourceAddress.empty() ? sourceAddressFor(i) : options.sourceAddress;
            m_devices.push_back({DeviceLink::connectTo(options.host, options.port, source, m_timeout),
                                 deviceIdFor(i),
                                 {},
                                 0,
                                 false,
                                 {},
                                 Clock::now()});
        }
    }

    // Until every report was answered or given up on; the exit status.
    int run()
    {
        const auto started = Clock::now();
        while (const std::optional<Clock::time_point> wakeAt = serveDevices()) {
            waitForAnswers(*wakeAt);
            for (std::size_t i = 0; i < m_devices.size(); ++i) {
                if (m_watched[i].revents)
                    takeAnswers(m_devices[i]);
            }
        }
        return printResults(Milliseconds(Clock::now() - started).count() / 1000.0);
    }

private:
    // Gives up on answers that took too long and sends the reports that are
    // due; when the next of either is due, or nothing once all are done.
    std::optional<Clock::time_point> serveDevices()
    {
        const auto now = Clock::now();
        std::optional<Clock::time_point> wakeAt;
        for (SimulatedDevice &device : m_devices) {
            if (device.awaiting && now - device.sentAt > m_timeout)
                giveUpOn(device);
            if (!device.awaiting && device.reportsSent < m_options.reports && now >= device.nextReportAt)
                report(device);
            if (device.awaiting || device.reportsSent < m_options.reports) {
                const auto due = device.awaiting ? device.sentAt + m_timeout : device.nextReportAt;
                wakeAt = std::min(wakeAt.value_or(now + std::chrono::seconds(1)), due);
            }
        }
        return wakeAt;
    }

    // Part of a frame by then is an answer cut short; its bytes must not
    // open the next answer.
    void giveUpOn(SimulatedDevice &device)
    {
        if (device.pieces.unfinished().empty())
            ++m_missing;
        else
            ++m_wrong.length;
        device.pieces = PieceBuffer();
        device.awaiting = false;
    }

    void report(SimulatedDevice &device)
    {
        device.link.send(buildCardReportFrame(device.id, m_options.card), m_timeout);
        device.sentAt = Clock::now();
        device.awaiting = true;
        ++device.reportsSent;
    }

    // Until a device has something to read, or wakeAt (a second at most).
    void waitForAnswers(Clock::time_point wakeAt)
    {
        m_watched.clear();
        for (const SimulatedDevice &device : m_devices)
            m_watched.push_back({device.link.descriptor(), POLLIN, 0});
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - Clock::now()).count();
        portable::poll(m_watched.data(), m_watched.size(), int(std::clamp<long long>(waitMs, 0, 1000)));
    }

    void takeAnswers(SimulatedDevice &device)
    {
        device.pieces.append(device.link.takeAvailable());
        while (auto piece = device.pieces.next())
            takeAnswer(device, *piece);
        if (device.link.peerClosed() && device.reportsSent < m_options.reports) {
            std::cerr << "cardsim: the console closed device " << device.id << "'s connection\n";
            m_missing += m_options.reports - device.reportsSent + (device.awaiting ? 1 : 0);
            device.reportsSent = m_options.reports;
            device.awaiting = false;
        }
    }

    void takeAnswer(SimulatedDevice &device, const std::string &piece)
    {
        if (!device.awaiting || !readsAsAnswer(piece)) {
            ++m_wrong.unasked;
            return;
        }
        if (!countWrongAnswer(piece, device.id, m_wrong)) {
            ++m_replies;
            m_turnaroundsMs.push_back(Milliseconds(Clock::now() - device.sentAt).count());
        }
        device.awaiting = false;
        device.nextReportAt = Clock::now() + m_interval;
    }

    int printResults(double seconds)
    {
        std::sort(m_turnaroundsMs.begin(), m_turnaroundsMs.end());
        std::printf("devices %d, reports %d each, %.2f s\n", m_options.devices, m_options.reports, seconds);
        std::printf("replies %ld, wrong %ld, missing %ld\n", m_replies, m_wrong.total(), m_missing);
        if (m_wrong.total() > 0) {
            std::string line = "wrong:";
            for (const WrongKind &kind : wrongKinds)
                line += std::string(&kind == wrongKinds ? " " : ", ") + kind.name + ' '
                      + std::to_string(m_wrong.*kind.count);
            std::printf("%s\n", line.c_str());
        }
        std::printf("turnaround ms: median %.2f, p99 %.2f, max %.2f\n", percentile(m_turnaroundsMs, 0.5),
                    percentile(m_turnaroundsMs, 0.99), m_turnaroundsMs.empty() ? 0.0 : m_turnaroundsMs.back());
        return m_wrong.total() == 0 && m_missing == 0 ? 0 : 1;
    }

    const SimulatorOptions &m_options;
    const std::chrono::milliseconds m_timeout;
    const std::chrono::milliseconds m_interval;
    std::vector<SimulatedDevice> m_devices;
    std::vector<portable::PollEntry> m_watched;
    std::vector<double> m_turnaroundsMs;
    long m_replies = 0;
    long m_missing = 0;
    WrongAnswers m_wrong;
};

}  // namespace

int runLoad(const SimulatorOptions &options)
{
    LoadRun load(options);
    return load.run();
}
