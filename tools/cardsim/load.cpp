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

    long total() const { return length + deviceId + checkValue + unasked; }
};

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

}  // namespace

int runLoad(const SimulatorOptions &options)
{
    std::vector<SimulatedDevice> devices;
    devices.reserve(std::size_t(options.devices));
    for (int i = 0; i < options.devices; ++i) {
        const std::string source = options.sourceAddress.empty() ? sourceAddressFor(i) : options.sourceAddress;
        devices.push_back(
            {DeviceLink::connectTo(options.host, options.port, source, std::chrono::milliseconds(options.timeoutMs)),
             deviceIdFor(i),
             {},
             0,
             false,
             {},
             Clock::now()});
    }

    const auto timeout = std::chrono::milliseconds(options.timeoutMs);
    const auto interval = std::chrono::milliseconds(options.intervalMs);
    std::vector<double> turnaroundsMs;
    long replies = 0, missing = 0;
    WrongAnswers wrong;
    const auto started = Clock::now();

    for (;;) {
        const auto now = Clock::now();
        bool anyLeft = false;
        Clock::time_point wakeAt = now + std::chrono::seconds(1);
        for (SimulatedDevice &device : devices) {
            if (device.awaiting && now - device.sentAt > timeout) {
                // Part of a frame by then is an answer cut short; its bytes
                // must not open the next answer.
                if (device.pieces.unfinished().empty())
                    ++missing;
                else
                    ++wrong.length;
                device.pieces = PieceBuffer();
                device.awaiting = false;
            }
            if (!device.awaiting && device.reportsSent < options.reports && now >= device.nextReportAt) {
                device.link.send(buildCardReportFrame(device.id, options.card), timeout);
                device.sentAt = Clock::now();
                device.awaiting = true;
                ++device.reportsSent;
            }
            if (device.awaiting || device.reportsSent < options.reports) {
                anyLeft = true;
                wakeAt = std::min(wakeAt, device.awaiting ? device.sentAt + timeout : device.nextReportAt);
            }
        }
        if (!anyLeft)
            break;

        std::vector<portable::PollEntry> watched;
        for (const SimulatedDevice &device : devices)
            watched.push_back({device.link.descriptor(), POLLIN, 0});
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - Clock::now()).count();
        portable::poll(watched.data(), watched.size(), int(std::clamp<long long>(waitMs, 0, 1000)));
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (!watched[i].revents)
                continue;
            SimulatedDevice &device = devices[i];
            device.pieces.append(device.link.takeAvailable());
            while (auto piece = device.pieces.next()) {
                if (!device.awaiting || !readsAsAnswer(*piece)) {
                    ++wrong.unasked;
                    continue;
                }
                if (!countWrongAnswer(*piece, device.id, wrong)) {
                    ++replies;
                    turnaroundsMs.push_back(Milliseconds(Clock::now() - device.sentAt).count());
                }
                device.awaiting = false;
                device.nextReportAt = Clock::now() + interval;
            }
            if (device.link.peerClosed() && device.reportsSent < options.reports) {
                std::cerr << "cardsim: the console closed device " << device.id << "'s connection\n";
                missing += options.reports - device.reportsSent + (device.awaiting ? 1 : 0);
                device.reportsSent = options.reports;
                device.awaiting = false;
            }
        }
    }

    std::sort(turnaroundsMs.begin(), turnaroundsMs.end());
    const double seconds = Milliseconds(Clock::now() - started).count() / 1000.0;
    std::printf("devices %d, reports %d each, %.2f s\n", options.devices, options.reports, seconds);
    std::printf("replies %ld, wrong %ld, missing %ld\n", replies, wrong.total(), missing);
    if (wrong.total() > 0)
        std::printf("wrong: length or cut short %ld, device ID %ld, check value %ld, unasked %ld\n", wrong.length,
                    wrong.deviceId, wrong.checkValue, wrong.unasked);
    std::printf("turnaround ms: median %.2f, p99 %.2f, max %.2f\n", percentile(turnaroundsMs, 0.5),
                percentile(turnaroundsMs, 0.99), turnaroundsMs.empty() ? 0.0 : turnaroundsMs.back());
    return wrong.total() == 0 && missing == 0 ? 0 : 1;
}
