// SPDX-License-Identifier: GPL-3.0-or-later
// cardsim: a card-reader device on the command line, for trying the console
// by hand, for scripted tests and for load.
#include "commands.h"
#include "device_link.h"
#include "options.h"

#include <iostream>
#include <stdexcept>
#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif
#ifdef CARDSIM_MANUAL_HEADER
#include CARDSIM_MANUAL_HEADER
#endif

#ifndef CARDSIM_VERSION
#define CARDSIM_VERSION "0"
#endif

namespace {
// The words after the program's name, as UTF-8 on both systems: Windows
// gives argv in the ANSI code page, which cannot hold every file name (a
// Korean folder on an English system), so they are taken in UTF-16.
std::vector<std::string> argumentsOf(int argc, char *argv[])
{
#ifdef _WIN32
    int count = 0;
    if (wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        std::vector<std::string> words;
        for (int at = 1; at < count; ++at) {
            const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[at], -1, nullptr, 0, nullptr, nullptr);
            std::string word(std::size_t(size > 0 ? size : 1), '\0');
            ::WideCharToMultiByte(CP_UTF8, 0, wide[at], -1, word.data(), size, nullptr, nullptr);
            word.resize(word.size() - 1);  // its terminating zero
            words.push_back(std::move(word));
        }
        ::LocalFree(wide);
        return words;
    }
#endif
    return {argv + 1, argv + argc};
}
}  // namespace

int main(int argc, char *argv[])
{
    const ParsedCommandLine parsed = parseCommandLine(argumentsOf(argc, argv));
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
