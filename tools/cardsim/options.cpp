// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include "card_report.h"
#include "hex.h"

#include <charconv>

namespace {

bool readNumber(const std::string &text, int minimum, int maximum, int &value)
{
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

// A plain decimal number from minimum to maximum (a replay's speed, a gap in
// seconds).
bool readDecimal(const std::string &text, double minimum, double maximum, double &value)
{
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !(parsed >= minimum && parsed <= maximum))
        return false;
    value = parsed;
    return true;
}

}  // namespace

std::string usageText()
{
    return "usage: cardsim [options] report CARD     send one card report, print the answer\n"
           "       cardsim [options] listen          print what the console sends; type\n"
           "                                         'report CARD' or 'hex 02 10 ...' to send\n"
           "       cardsim [options] load --devices N --reports M [--interval MS]\n"
           "                                         N devices from distinct loopback addresses\n"
           "       cardsim [options] replay FILE [--speed X] [--max-gap SECONDS]\n"
           "                                         play the devices of a pcap capture against\n"
           "                                         the console, each connection from its own\n"
           "                                         loopback address (127.0.0.2, ...), and\n"
           "                                         compare its answers with the captured ones\n"
           "options:\n"
           "  --host H              console host (127.0.0.1)\n"
           "  --port N              console port (8111)\n"
           "  --source-address A    connect from this local address\n"
           "  --id XX               device ID, two characters (01)\n"
           "  --timeout MS          how long to wait for an answer, or for the console\n"
           "                        to take a byte of what is sent (5000)\n"
           "  --card CARD           card number load devices report (1234567890)\n"
           "  --answer-poll HEX     listen: answer each poll with these bytes (\"02 05 ...\")\n"
           "  --answer-version HEX  listen: answer each version request with these bytes\n"
           "  --answer-retry HEX    listen: answer each retry request with these bytes\n"
           "  --speed X             replay: X times as fast as captured (1; 0.01 to 1000)\n"
           "  --max-gap SECONDS     replay: the longest wait between two packets, whatever\n"
           "                        the capture's times and --speed say (5; 0 to 3600)\n"
           "  --capture-port N      replay: the console's port in the capture (8111)\n"
           "  --wait MS             replay: how long to wait for the console's answers\n"
           "                        after the last device segment (2000)\n"
           "  -h, --help            this text\n"
           "  --version             the version\n"
           "\n"
           "exit status:\n"
           "  0  report: approved; listen: the console closed; load: every report answered\n"
           "     rightly; replay: every answer as captured\n"
           "  1  report: rejected; load: an answer wrong or missing; replay: answers other\n"
           "     than captured (the differences are listed)\n"
           "  2  a usage error, no console, no answer in time, a console that takes no\n"
           "     byte for --timeout; replay: a capture it cannot read or cannot replay\n"
           "     whole (a packet cut by the snap length, segments out of order, bytes\n"
           "     missing)\n"
           "  3  report: a malformed answer (a wrong check value or device ID, a frame cut\n"
           "     short)\n"
           "  4  out of descriptors or other system resources\n"
           "\n"
           "a piece longer than a frame (257 bytes) is printed cut, with the count left out\n";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments)
{
    SimulatorOptions options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "-h" || argument == "--help")
            return UsageRequest{false};
        if (argument == "--version")
            return UsageRequest{true};
        if (argument.rfind("--", 0) != 0) {
            positional.push_back(argument);
            continue;
        }
        if (i + 1 >= arguments.size())
            return UsageError{"option " + argument + " needs a value"};
        const std::string &value = arguments[++i];
        bool valid = true;
        if (argument == "--host")
            options.host = value;
        else if (argument == "--port")
            valid = readNumber(value, 1, 65535, options.port);
        else if (argument == "--source-address")
            options.sourceAddress = value;
        else if (argument == "--id")
            options.deviceId = value;
        else if (argument == "--timeout")
            valid = readNumber(value, 1, 3600000, options.timeoutMs);
        else if (argument == "--card")
            options.card = value;
        else if (argument == "--devices")
            valid = readNumber(value, 1, 60000, options.devices);
        else if (argument == "--reports")
            valid = readNumber(value, 1, 1000000, options.reports);
        else if (argument == "--interval")
            valid = readNumber(value, 0, 3600000, options.intervalMs);
        else if (argument == "--speed")
            valid = readDecimal(value, 0.01, 1000, options.speed);
        else if (argument == "--max-gap")
            valid = readDecimal(value, 0, 3600, options.maxGapSeconds);
        else if (argument == "--capture-port")
            valid = readNumber(value, 1, 65535, options.capturePort);
        else if (argument == "--wait")
            valid = readNumber(value, 0, 3600000, options.waitMs);
        else if (argument == "--answer-poll" || argument == "--answer-version" || argument == "--answer-retry") {
            const auto bytes = parseHexBytes(value);
            valid = bytes && !bytes->empty();
            if (valid)
                (argument == "--answer-poll"      ? options.answerPoll
                 : argument == "--answer-version" ? options.answerVersion
                                                  : options.answerRetry) = *bytes;
        } else
            return UsageError{"unknown option " + argument};
        if (!valid)
            return UsageError{"option " + argument + " does not take " + value};
    }

    if (positional.empty())
        return UsageError{"no command given (report, listen, load or replay)"};
    options.command = positional.front();
    const bool takesOne = options.command == "report" || options.command == "replay";
    const std::size_t expectedArguments = takesOne ? 2 : 1;
    if (options.command != "report" && options.command != "listen" && options.command != "load"
        && options.command != "replay")
        return UsageError{"unknown command " + options.command};
    if (positional.size() != expectedArguments)
        return UsageError{options.command == "report"   ? "report takes one card number"
                          : options.command == "replay" ? "replay takes one capture file"
                                                        : options.command + " takes no arguments"};
    if (options.command == "report")
        options.card = positional[1];
    if (options.command == "replay") {
        options.captureFile = positional[1];
        if (options.captureFile.empty())
            return UsageError{"replay takes one capture file, not an empty name"};
    }
    if (options.card.size() != CardReportLayout::cardNumberSize)
        return UsageError{"a card number has 10 characters, not " + std::to_string(options.card.size()) + ": "
                          + options.card};
    if (options.deviceId.size() != 2)
        return UsageError{"a device ID has 2 characters: " + options.deviceId};
    return options;
}
