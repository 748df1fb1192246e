// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include "card_report.h"
#include "hex.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace {

// Turns the arguments into a SimulatorOptions, a request for help or version, or a usage error
// with its message. parseCommandLine goes through the arguments once, storing option values as it
// meets them and setting the other words aside; the command and what depends on it are checked
// only afterwards, so options may stand before or after the command. The two number readers check
// syntax and range together and leave the target as it was when they refuse.
bool readNumber(const std::string &text, int minimum, int maximum, int &value)
{
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars stops at the first character it cannot use, so the end must be compared too:
    // "80x" parses as 80 but ends at the x and is refused. For a port, "70000" parses whole and
    // fails on the maximum.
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
    // The fixed format takes no exponent: "1e3" stops at the e and is refused by the end check
    // below.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
    // The range test is written as a negation because from_chars accepts "nan", for which every
    // comparison is false; this way it is refused.
    if (error != std::errc() || end != text.data() + text.size() || !(parsed >= minimum && parsed <= maximum))
        return false;
    value = parsed;
    return true;
}

// Every way the command line can be refused.
namespace Refused {
constexpr RefusalText needsValue{"option_value_missing", "option %1 needs a value"};
constexpr RefusalText unknownOption{"unknown_option", "unknown option %1"};
constexpr RefusalText badValue{"option_value", "option %1 does not take %2"};
constexpr RefusalText noCommand{"no_command", "no command given (%1)"};
constexpr RefusalText unknownCommand{"unknown_command", "unknown command %1"};
constexpr RefusalText cardArgument{"command_arguments", "report takes one card number"};
constexpr RefusalText captureArgument{"command_arguments", "replay takes one capture file"};
constexpr RefusalText noArguments{"command_arguments", "%1 takes no arguments"};
constexpr RefusalText emptyCaptureName{"capture_name", "replay takes one capture file, not an empty name"};
constexpr RefusalText cardLength{"card_length", "a card number has 10 characters, not %1: %2"};
constexpr RefusalText deviceIdLength{"device_id_length", "a device ID has 2 characters: %1"};
}  // namespace Refused

UsageError refused(const RefusalText &text, std::vector<std::string> arguments = {})
{
    return UsageError{Refusal{&text, std::move(arguments)}};
}

// An option that takes a value: the kind of value, its limits, and where
// it goes (the member of its kind).
struct OptionRow {
    enum Kind { Text, Whole, Decimal, HexBytes };
    std::string_view name;
    Kind kind = Text;
    std::string SimulatorOptions::*text = nullptr;  // Text, HexBytes
    int SimulatorOptions::*whole = nullptr;         // Whole
    double SimulatorOptions::*decimal = nullptr;    // Decimal
    double least = 0;
    double most = 0;
};

constexpr OptionRow textOption(std::string_view name, std::string SimulatorOptions::*member)
{
    return {name, OptionRow::Text, member};
}
constexpr OptionRow wholeOption(std::string_view name, int SimulatorOptions::*member, int least, int most)
{
    return {name, OptionRow::Whole, nullptr, member, nullptr, double(least), double(most)};
}
constexpr OptionRow decimalOption(std::string_view name, double SimulatorOptions::*member, double least, double most)
{
    return {name, OptionRow::Decimal, nullptr, nullptr, member, least, most};
}
constexpr OptionRow bytesOption(std::string_view name, std::string SimulatorOptions::*member)
{
    return {name, OptionRow::HexBytes, member};
}

// Every option that takes a value.
constexpr OptionRow optionRows[] = {
    textOption("--host", &SimulatorOptions::host),
    wholeOption("--port", &SimulatorOptions::port, 1, 65535),
    textOption("--source-address", &SimulatorOptions::sourceAddress),
    textOption("--id", &SimulatorOptions::deviceId),
    wholeOption("--timeout", &SimulatorOptions::timeoutMs, 1, 3600000),
    textOption("--card", &SimulatorOptions::card),
    wholeOption("--devices", &SimulatorOptions::devices, 1, 60000),
    wholeOption("--reports", &SimulatorOptions::reports, 1, 1000000),
    wholeOption("--interval", &SimulatorOptions::intervalMs, 0, 3600000),
    decimalOption("--speed", &SimulatorOptions::speed, 0.01, 1000),
    decimalOption("--max-gap", &SimulatorOptions::maxGapSeconds, 0, 3600),
    wholeOption("--capture-port", &SimulatorOptions::capturePort, 1, 65535),
    wholeOption("--wait", &SimulatorOptions::waitMs, 0, 3600000),
    bytesOption("--answer-poll", &SimulatorOptions::answerPoll),
    bytesOption("--answer-version", &SimulatorOptions::answerVersion),
    bytesOption("--answer-retry", &SimulatorOptions::answerRetry),
};

// The value into the options; false when it is not one the option takes.
bool take(const OptionRow &row, SimulatorOptions &options, const std::string &value)
{
    switch (row.kind) {
    case OptionRow::Text: options.*row.text = value; return true;
    case OptionRow::Whole: return readNumber(value, int(row.least), int(row.most), options.*row.whole);
    case OptionRow::Decimal: return readDecimal(value, row.least, row.most, options.*row.decimal);
    case OptionRow::HexBytes: {
        // At least one byte, as pairs of hex digits.
        const auto bytes = parseHexBytes(value);
        if (!bytes || bytes->empty())
            return false;
        options.*row.text = *bytes;
        return true;
    }
    }
    return false;
}

// A command, the one argument it takes (nothing: none) and the refusal of
// any other count.
struct CommandRow {
    std::string_view name;
    std::string SimulatorOptions::*argument = nullptr;
    const RefusalText *wrongCount = &Refused::noArguments;
};

constexpr CommandRow commandRows[] = {
    {"report", &SimulatorOptions::card, &Refused::cardArgument},
    {"listen"},
    {"load"},
    {"replay", &SimulatorOptions::captureFile, &Refused::captureArgument},
};

// "report, listen, load or replay"
std::string commandsText()
{
    std::string text;
    for (std::size_t i = 0; i < std::size(commandRows); ++i) {
        if (i > 0)
            text += i + 1 == std::size(commandRows) ? " or " : ", ";
        text += commandRows[i].name;
    }
    return text;
}

// The options, into `options`; the words that are not options, into
// `positional`. A request for help or the version, or a refusal, ends it.
std::optional<ParsedCommandLine> readOptions(const std::vector<std::string> &arguments, SimulatorOptions &options,
                                             std::vector<std::string> &positional)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "-h" || argument == "--help" || argument == "--version")
            return UsageRequest{argument == "--version"};
        if (argument.rfind("--", 0) != 0) {
            positional.push_back(argument);
            continue;
        }
        if (i + 1 >= arguments.size())
            return refused(Refused::needsValue, {argument});
        const std::string &value = arguments[++i];
        const auto row = std::ranges::find(optionRows, std::string_view(argument), &OptionRow::name);
        if (row == std::end(optionRows))
            return refused(Refused::unknownOption, {argument});
        if (!take(*row, options, value))
            return refused(Refused::badValue, {argument, value});
    }
    return std::nullopt;
}

// The command and its argument, then what every command needs.
std::optional<UsageError> readCommand(const std::vector<std::string> &positional, SimulatorOptions &options)
{
    if (positional.empty())
        return refused(Refused::noCommand, {commandsText()});
    options.command = positional.front();
    const auto command = std::ranges::find(commandRows, std::string_view(options.command), &CommandRow::name);
    if (command == std::end(commandRows))
        return refused(Refused::unknownCommand, {options.command});
    if (positional.size() != (command->argument ? 2U : 1U))
        return refused(*command->wrongCount, {options.command});
    if (command->argument)
        options.*command->argument = positional[1];
    if (command->argument == &SimulatorOptions::captureFile && options.captureFile.empty())
        return refused(Refused::emptyCaptureName);
    if (options.card.size() != CardReportLayout::cardNumberSize)
        return refused(Refused::cardLength, {std::to_string(options.card.size()), options.card});
    if (options.deviceId.size() != 2)
        return refused(Refused::deviceIdLength, {options.deviceId});
    return std::nullopt;
}

}  // namespace

std::string usageText()
{
    // The ranges given here for --speed and --max-gap repeat the limits in parseCommandLine and
    // have to be changed together with them.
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
    if (auto ended = readOptions(arguments, options, positional))
        return *ended;
    if (auto error = readCommand(positional, options))
        return *error;
    return options;
}
