// SPDX-License-Identifier: GPL-3.0-or-later
// cardsim: a card-reader device on the command line, for trying the console
// by hand, for scripted tests and for load.
#include "commands.h"
#include "device_link.h"
#include "options.h"

#include <iostream>
#include <stdexcept>
#ifdef CARDSIM_MANUAL_HEADER
#include CARDSIM_MANUAL_HEADER
#endif

#ifndef CARDSIM_VERSION
#define CARDSIM_VERSION "0"
#endif

int main(int argc, char *argv[])
{
    const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto *error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "cardsim: " << refusalText(error->refusal) << " (see cardsim --help)\n";
        return exitOther;
    }
    if (const auto *request = std::get_if<UsageRequest>(&parsed)) {
        std::cout << (request->version ? "cardsim " CARDSIM_VERSION "\n" : usageText());
#ifdef CARDSIM_MANUAL_HEADER
        // No man on Windows: the manual page's own parts follow the usage.
        if (!request->version)
            std::cout << '\n' << manualText;
#endif
        return 0;
    }
    const auto &options = std::get<SimulatorOptions>(parsed);
    try {
        if (options.command == "report")
            return runReport(options);
        if (options.command == "listen")
            return runListen(options);
        if (options.command == "replay")
            return runReplay(options);
        return runLoad(options);
    } catch (const ResourceExhausted &error) {
        std::cerr << "cardsim: out of system resources: " << error.what() << '\n';
        return exitResources;
    } catch (const std::exception &error) {
        std::cerr << "cardsim: " << error.what() << '\n';
        return exitOther;
    }
}
