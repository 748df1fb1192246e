// SPDX-License-Identifier: GPL-3.0-or-later
// What cardsim reads from people: its command line (first byte 'o',
// arguments separated by zero bytes) and lines typed in listen mode (first
// byte 't'). Either gives something usable or a reason, never nonsense.
#include "hex.h"
#include "options.h"
#include "typed_line.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void checkOptions(const std::string &input)
{
    std::vector<std::string> arguments;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        arguments.push_back(input.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    if (const auto *options = std::get_if<SimulatorOptions>(&parsed)) {
        const bool known = options->command == "report" || options->command == "listen" || options->command == "load"
                        || options->command == "replay";
        if (!known || options->port < 1 || options->port > 65535 || options->deviceId.size() != 2
            || options->card.size() != 10 || options->devices < 1 || options->timeoutMs < 1)
            std::abort();
        // A replay plays at a finite, positive speed, against a port that is one.
        if (options->command == "replay"
            && (options->captureFile.empty() || !(options->speed > 0) || options->speed == HUGE_VAL
                || options->capturePort < 1 || options->capturePort > 65535 || options->waitMs < 0))
            std::abort();
    } else if (const auto *error = std::get_if<UsageError>(&parsed); error && refusalText(error->refusal).empty()) {
        std::abort();
    }
}

void checkTypedLine(const std::string &line)
{
    const TypedLine typed = readTypedLine(line, "01");
    if (typed.bytes && !typed.complaint.empty())
        std::abort();
    if (typed.bytes && line.rfind("report ", 0) == 0 && typed.bytes->size() != 18)
        std::abort();
    if (typed.bytes && line.rfind("hex ", 0) == 0 && parseHexBytes(hexDumpText(*typed.bytes)) != typed.bytes)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    if (data[0] == 'o')
        checkOptions(rest);
    else
        checkTypedLine(rest);
    return 0;
}
