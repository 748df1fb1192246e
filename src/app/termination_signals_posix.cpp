// SPDX-License-Identifier: GPL-3.0-or-later
#include "termination_signals.h"

#include "termination_request.h"

#include <csignal>

namespace {
constexpr int caughtSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onTerminationSignal(int)
{
    requestTermination();
}
}  // namespace

void catchTerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : caughtSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

void releaseTerminationSignals()
{
    for (const int signalNumber : caughtSignals)
        ::signal(signalNumber, SIG_DFL);
}
