// SPDX-License-Identifier: GPL-3.0-or-later
// cardsim report and cardsim listen: one device, by hand.
#include "commands.h"
#include "console_reply.h"
#include "device_link.h"
#include "piece_buffer.h"
#include "portable_socket.h"
#include "typed_line.h"

#include <cerrno>
#include <chrono>
#include <iostream>
#include <unistd.h>

namespace {

DeviceLink connect(const SimulatorOptions &options)
{
    return DeviceLink::connectTo(options.host, options.port, options.sourceAddress,
                                 std::chrono::milliseconds(options.timeoutMs));
}

// What a device rig configured this device to answer a console command with.
const std::string &cannedAnswer(const SimulatorOptions &options, ConsoleCommand command)
{
    static const std::string nothing;
    switch (command) {
    case ConsoleCommand::Poll: return options.answerPoll;
    case ConsoleCommand::VersionRequest: return options.answerVersion;
    case ConsoleCommand::RetryRequest: return options.answerRetry;
    default: return nothing;
    }
}

// Sends what a line typed in listen mode asks for, or says why not.
void sendTypedLine(DeviceLink &link, const SimulatorOptions &options, const std::string &line)
{
    const TypedLine typed = readTypedLine(line, options.deviceId);
    if (typed.bytes)
        link.send(*typed.bytes, std::chrono::milliseconds(options.timeoutMs));
    else if (!typed.complaint.empty())
        std::cerr << "cardsim: " << typed.complaint << '\n';
}

// What a device notices of a frame from the console, on standard error so
// that standard output keeps its one line per piece.
bool frameLooksRight(const std::string &frame, const std::string &deviceId, std::chrono::milliseconds after)
{
    std::cerr << "cardsim: answered after " << after.count() << " ms";
    if (frame.size() < 6 || frame[0] != STX) {
        std::cerr << ", not a frame\n";
        return false;
    }
    const std::string sent = frame.substr(frame.size() - 2);
    const std::string right = checkValue(std::string_view(frame).substr(1, frame.size() - 3));
    const bool checkRight = sent == right;
    const bool idRight = deviceIdOf(frame) == deviceId;
    std::cerr << ", check value " << sent << (checkRight ? " right" : " wrong (" + right + " expected)")
              << ", device ID " << deviceIdOf(frame) << (idRight ? " right" : " wrong (" + deviceId + " expected)")
              << '\n';
    return checkRight && idRight;
}

}  // namespace

int runReport(const SimulatorOptions &options)
{
    const auto timeout = std::chrono::milliseconds(options.timeoutMs);
    DeviceLink link = connect(options);
    // Taken before the send: the console may read the report, and start an
    // answer's delay, before the send call returns here.
    const auto reported = DeviceLink::Clock::now();
    link.send(buildCardReportFrame(options.deviceId, options.card), timeout);

    // A frame that comes in pieces is put together up to its length byte;
    // what is still missing at the deadline makes it a frame cut short.
    PieceBuffer pieces;
    const auto deadline = DeviceLink::Clock::now() + timeout;
    while (DeviceLink::Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - DeviceLink::Clock::now());
        pieces.append(link.receive(1, left));
        if (auto piece = pieces.next()) {
            std::cout << describePiece(*piece) << std::endl;
            const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(DeviceLink::Clock::now()
                                                                                     - reported);
            if (!piece->empty() && piece->front() == STX && !frameLooksRight(*piece, options.deviceId, after))
                return exitMalformed;
            switch (classifyConsoleFrame(*piece)) {
            case ConsoleCommand::Approve: return exitApproved;
            case ConsoleCommand::Reject: return exitRejected;
            default: return exitOther;
            }
        }
        if (link.peerClosed())
            break;
    }
    if (const std::string cut = pieces.unfinished(); !cut.empty()) {
        // Named as what it is, not as the command it might have been.
        const std::string shown = describePiece(cut);
        std::cout << "cut short " << shown.substr(shown.find(' ') + 1) << std::endl;
        std::cerr << "cardsim: the answer was cut short: " << cut.size() << " bytes of a frame of "
                  << (cut.size() > FrameLayout::lengthAt ? std::to_string(
                          FrameLayout::frameSizeFor(static_cast<unsigned char>(cut[FrameLayout::lengthAt])))
                                                         : std::string("unknown length"))
                  << '\n';
        return exitMalformed;
    }
    if (link.peerClosed()) {
        std::cerr << "cardsim: the console closed the connection without an answer\n";
        return exitOther;
    }
    std::cerr << "cardsim: no answer within " << options.timeoutMs << " ms\n";
    return exitOther;
}

int runListen(const SimulatorOptions &options)
{
    const auto stallLimit = std::chrono::milliseconds(options.timeoutMs);
    DeviceLink link = connect(options);
    std::cerr << "cardsim: connected as device " << options.deviceId << "; type 'report CARD' or 'hex 02 10 ...'\n";
    PieceBuffer pieces;
    std::string typed, answers;
    bool stdinOpen = true;
    for (;;) {
        portable::PollEntry watched[2] = {{link.descriptor(), POLLIN, 0}, {portable::standardInput, POLLIN, 0}};
        if (portable::poll(watched, stdinOpen ? 2 : 1, -1) < 0 && !portable::interrupted(portable::lastError()))
            return exitOther;
        if (watched[0].revents) {
            pieces.append(link.takeAvailable());
            while (auto piece = pieces.next()) {
                std::cout << describePiece(*piece) << '\n';
                answers += cannedAnswer(options, classifyConsoleFrame(*piece));
            }
            std::cout.flush();
            // The answers to everything this read brought, in order, in one go.
            link.send(answers, stallLimit);
            answers.clear();
            if (link.peerClosed()) {
                std::cerr << "cardsim: the console closed the connection\n";
                return 0;
            }
        }
        if (stdinOpen && watched[1].revents) {
            char chunk[512];
            const std::ptrdiff_t got = portable::readStandardInput(chunk, sizeof chunk);
            if (got <= 0) {
                stdinOpen = false;  // keep listening after the input ends
                continue;
            }
            typed.append(chunk, std::size_t(got));
            for (std::size_t end; (end = typed.find('\n')) != std::string::npos; typed.erase(0, end + 1)) {
                sendTypedLine(link, options, typed.substr(0, end));
            }
        }
    }
}
