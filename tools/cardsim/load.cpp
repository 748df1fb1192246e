// SPDX-License-Identifier: GPL-3.0-or-later
// cardsim load: many devices, each from its own loopback address, reporting
// cards and timing the console's answers.
#include "commands.h"
#include "console_reply.h"
#include "device_link.h"
#include "percentile.h"
#include "piece_buffer.h"
#include "portable_socket.h"
#include "ready_sockets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <queue>
#include <string>
#include <vector>

namespace {

using Clock = DeviceLink::Clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

struct SimulatedDevice {
    DeviceLink link;
    std::string id;
    std::string report;  // its card report, built once
    PieceBuffer pieces;
    int reportsSent = 0;
    bool awaiting = false;
    bool done = false;  // every report sent and answered or given up on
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

// The devices, each reporting in turn, and what came back. One watch
// (ReadySockets) tells which devices have bytes, and a queue of moments which device is
// due next (a report, or giving up on an answer), so a round costs in
// proportion to the devices that have something to do, not to all of them:
// ten thousand devices at five reports a second are the console's figure,
// not this loop's.
class LoadRun {
public:
    explicit LoadRun(const SimulatorOptions &options)
        : m_options(options),
          m_timeout(std::chrono::milliseconds(options.timeoutMs)),
          m_interval(std::chrono::milliseconds(options.intervalMs))
    {
        m_devices.reserve(std::size_t(options.devices));
        for (int i = 0; i < options.devices; ++i)
            connectDevice(i);
    }
    LoadRun(const LoadRun &) = delete;
    LoadRun &operator=(const LoadRun &) = delete;

    // Until every report was answered or given up on; the exit status.
    int run()
    {
        const auto started = Clock::now();
        // With an interval, the first reports are spread over it, as a fleet
        // that was switched on over time reports: all at once is a burst.
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            m_devices[i].nextReportAt = started + m_interval * i / m_devices.size();
            m_due.push({m_devices[i].nextReportAt, i});
        }
        m_active = m_devices.size();
        while (m_active > 0) {
            serveDueDevices();
            waitForAnswers();
        }
        return printResults(Milliseconds(Clock::now() - started).count() / 1000.0);
    }

private:
    using Due = std::pair<Clock::time_point, std::size_t>;

    void connectDevice(int i)
    {
        const std::string source = m_options.sourceAddress.empty() ? sourceAddressFor(i) : m_options.sourceAddress;
        const std::string id = deviceIdFor(i);
        SimulatedDevice device{DeviceLink::connectTo(m_options.host, m_options.port, source, m_timeout),
                               id,
                               buildCardReportFrame(id, m_options.card),
                               {},
                               0,
                               false,
                               false,
                               {},
                               {}};
        m_watch.add(device.link.descriptor(), m_devices.size());
        m_devices.push_back(std::move(device));
    }

    // The devices whose moment has come: a report that is due, or an answer
    // waited for too long. A moment that no longer applies (the answer came)
    // is passed over.
    void serveDueDevices()
    {
        const auto now = Clock::now();
        while (!m_due.empty() && m_due.top().first <= now) {
            SimulatedDevice &device = m_devices[m_due.top().second];
            m_due.pop();
            if (device.awaiting && now - device.sentAt >= m_timeout)
                giveUpOn(device);
            if (!device.awaiting && !device.done && now >= device.nextReportAt)
                report(device);
        }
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
        finishOrWait(device, Clock::now());
    }

    void report(SimulatedDevice &device)
    {
        device.link.send(device.report, m_timeout);
        device.sentAt = Clock::now();
        device.awaiting = true;
        ++device.reportsSent;
        m_due.push({device.sentAt + m_timeout, indexOf(device)});
    }

    std::size_t indexOf(const SimulatedDevice &device) const { return std::size_t(&device - m_devices.data()); }

    // After an answer (or none): the next report an interval on, or the
    // device is done.
    void finishOrWait(SimulatedDevice &device, Clock::time_point answeredAt)
    {
        if (device.reportsSent >= m_options.reports) {
            if (!device.done)
                --m_active;
            device.done = true;
            return;
        }
        device.nextReportAt = answeredAt + m_interval;
        m_due.push({device.nextReportAt, indexOf(device)});
    }

    // Until a device has something to read, or the next moment is due (a
    // second at most).
    void waitForAnswers()
    {
        if (m_active == 0)
            return;
        const auto wakeAt = m_due.empty() ? Clock::now() + std::chrono::seconds(1) : m_due.top().first;
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - Clock::now()).count();
        for (const std::size_t ready : m_watch.wait(int(std::clamp<long long>(waitMs, 0, 1000))))
            takeAnswers(m_devices[ready]);
    }

    void takeAnswers(SimulatedDevice &device)
    {
        char buffer[4096];
        const ReadySockets::Read read = ReadySockets::receive(device.link.descriptor(), buffer, sizeof buffer);
        if (read.received < 0 && (portable::wouldBlock(read.error) || portable::interrupted(read.error)))
            return;
        if (read.received <= 0) {
            closedByConsole(device);
            return;
        }
        device.pieces.append(std::string_view(buffer, std::size_t(read.received)));
        while (auto piece = device.pieces.next())
            takeAnswer(device, *piece, read.arrivedAt);
    }

    void closedByConsole(SimulatedDevice &device)
    {
        m_watch.remove(device.link.descriptor());
        if (device.done)
            return;
        std::cerr << "cardsim: the console closed device " << device.id << "'s connection\n";
        m_missing += m_options.reports - device.reportsSent + (device.awaiting ? 1 : 0);
        device.reportsSent = m_options.reports;
        device.awaiting = false;
        device.done = true;
        --m_active;
    }

    void takeAnswer(SimulatedDevice &device, const std::string &piece, Clock::time_point arrivedAt)
    {
        if (!device.awaiting || !readsAsAnswer(piece)) {
            ++m_wrong.unasked;
            return;
        }
        if (!countWrongAnswer(piece, device.id, m_wrong)) {
            ++m_replies;
            m_turnaroundsMs.push_back(Milliseconds(arrivedAt - device.sentAt).count());
        }
        device.awaiting = false;
        finishOrWait(device, arrivedAt);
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
        std::printf("answers per second %.0f\n", seconds > 0 ? double(m_replies) / seconds : 0.0);
        return m_wrong.total() == 0 && m_missing == 0 ? 0 : 1;
    }

    const SimulatorOptions &m_options;
    const std::chrono::milliseconds m_timeout;
    const std::chrono::milliseconds m_interval;
    ReadySockets m_watch;
    std::vector<SimulatedDevice> m_devices;
    std::priority_queue<Due, std::vector<Due>, std::greater<>> m_due;
    std::size_t m_active = 0;  // devices not done yet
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
