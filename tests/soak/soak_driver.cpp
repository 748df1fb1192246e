// SPDX-License-Identifier: GPL-3.0-or-later
// Soak driver: starts the headless console, lets 300 misbehaving devices at
// it for a while, and checks that it survives, answers, keeps every byte and
// gives back what it took. Prints one line per check and exits non-zero when
// any fails.
//
//   soak_driver [--console PATH] [--seconds N] [--devices N] [--memory-slack-mb M]
#include "free_port.h"
#include "scenario.h"
#include "soak_options.h"

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char *argv[])
{
    SoakOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--console")
            options.console = value;
        else if (name == "--seconds")
            options.seconds = std::stoi(value);
        else if (name == "--devices")
            options.devices = std::stoi(value);
        else if (name == "--memory-slack-mb")
            options.memorySlackMb = std::stod(value);
    }
    if (options.console.empty()) {
        std::fprintf(stderr, "usage: soak_driver [--console PATH] [--seconds N] [--devices N] [--memory-slack-mb M]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return Scenario(options, freePort()).run();
}
