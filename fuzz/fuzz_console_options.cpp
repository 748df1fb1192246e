// SPDX-License-Identifier: GPL-3.0-or-later
// cardconsole's command line, one argument per input line: whatever it is
// given, it runs headless or as the window with options the console can
// take, or ends with a status.
#include "console_options.h"
#include "failure.h"
#include "number_field.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char program[] = "cardconsole";
    static char *argv[] = {program, nullptr};
    static QCoreApplication application(argc, argv);  // the help text names the program

    QStringList arguments{QStringLiteral("cardconsole")};
    arguments += QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(u'\n');
    const ConsoleCommandLine parsed = parseConsoleCommandLine(arguments, QStringLiteral("1"));
    if (const auto *options = std::get_if<HeadlessOptions>(&parsed)) {
        if (options->approvedCard.size() > 10)
            std::abort();
        try {
            // A port the listener can take, or 0 for one the system chooses.
            if (options->freePort != (readIntegerField(options->port) == 0))
                std::abort();
            if (!options->freePort)
                (void)readPortField(options->port);
        } catch (const Failure &) {
            std::abort();  // a port the listener cannot take got through
        }
    } else if (std::holds_alternative<WindowOptions>(parsed)) {
        // The window, with a pacing the parser named: nothing more to hold.
    } else {
        const auto &outcome = std::get<CommandLineOutcome>(parsed);
        if (outcome.exitStatus != 0 && outcome.exitStatus != exitUsage)
            std::abort();
        if ((outcome.exitStatus == exitUsage) == outcome.standardError.isEmpty())
            std::abort();  // a refusal always says why, and only a refusal complains
    }
    return 0;
}
