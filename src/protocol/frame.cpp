// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame.h"

#include "card_report.h"
#include "hex.h"

// STX, LEN, ID, command and data, then the check value over everything after STX.
Frame buildFrameFromParts(std::string_view deviceId, std::string_view command, std::string_view data)
{
    Frame frame;
    frame.reserve(2 + deviceId.size() + command.size() + data.size() + 2);
    frame += STX;
    // The length counts everything after itself, including the two check characters. A poll gives
    // 2 + 1 + 0 + 2 = 5, and a card report with a ten-byte number gives 2 + 2 + 10 + 2 = 16, the
    // 0x10 that isCardReport() tests for.
    frame += static_cast<char>(deviceId.size() + command.size() + data.size() + 2);
    frame += deviceId;
    frame += command;
    frame += data;
    // Must come last, since the check value covers the length byte and all the fields already
    // appended.
    frame += checkValue(std::string_view(frame).substr(1));
    return frame;
}

namespace {

Frame buildConsoleFrame(char id0, char id1, std::string_view command)
{
    const char deviceId[FrameLayout::deviceIdSize] = {id0, id1};
    return buildFrameFromParts(std::string_view(deviceId, sizeof deviceId), command);
}

}  // namespace

// XOR of all the bytes, written as two hex characters. For the retry request, 05 ^ 30 ^ 31 ^ 4E =
// 4A.
std::string checkValue(std::string_view coveredBytes)
{
    std::uint8_t value = 0;
    for (char byte : coveredBytes)
        value ^= static_cast<std::uint8_t>(byte);
    return byteToHex(value);
}

Frame buildPollFrame(char id0, char id1)
{
    return buildConsoleFrame(id0, id1, "R");
}
Frame buildApproveFrame(char id0, char id1)
{
    return buildConsoleFrame(id0, id1, "F1");
}
Frame buildRejectFrame(char id0, char id1)
{
    return buildConsoleFrame(id0, id1, "F2");
}

const Frame &versionRequestFrame()
{
    // The literal is split because a hex escape takes in every hex digit that follows, so "\x06"
    // would otherwise swallow the "01B277".
    static const Frame frame("\x02\x06"
                             "01B277",
                             8);
    return frame;
}

const Frame &retryRequestFrame()
{
    static const Frame frame("\x02\x05"
                             "01N4A",
                             7);
    return frame;
}

ConsoleCommand classifyConsoleFrame(std::string_view frame)
{
    using namespace FrameLayout;
    if (frame.size() < shortestFrameSize || frame[0] != STX)
        return ConsoleCommand::Unknown;
    const std::string_view command = frame.substr(commandAt, frame.size() - commandAt - checkSize);
    if (command == "R")
        return ConsoleCommand::Poll;
    if (command == "F1")
        return ConsoleCommand::Approve;
    if (command == "F2")
        return ConsoleCommand::Reject;
    if (command == "B2")
        return ConsoleCommand::VersionRequest;
    if (command == "N")
        return ConsoleCommand::RetryRequest;
    return ConsoleCommand::Unknown;
}

const char *consoleCommandName(ConsoleCommand command)
{
    switch (command) {
    case ConsoleCommand::Poll: return "poll";
    case ConsoleCommand::Approve: return "approve";
    case ConsoleCommand::Reject: return "reject";
    case ConsoleCommand::VersionRequest: return "version request";
    case ConsoleCommand::RetryRequest: return "retry";
    case ConsoleCommand::Unknown: break;
    }
    return "unknown";
}

Frame buildCardReportFrame(std::string_view deviceId, std::string_view cardNumber)
{
    return buildFrameFromParts(deviceId, CardReportLayout::approvalCommand, cardNumber);
}
