// SPDX-License-Identifier: GPL-3.0-or-later
// Windows calls a console's control handler on a thread of its own. Ctrl+C
// and Ctrl+Break are handled once the end is requested. For the console
// window closing, a log-off or a shutdown, Windows ends the process as soon
// as the handler returns (and after 5 s in any case), so the handler waits
// for the program to have ended as usual, its output written, until just
// before that.
#include "termination_signals.h"

#include "termination_request.h"

#include <windows.h>

#include <cstdlib>

namespace {
HANDLE programEnded = nullptr;
constexpr DWORD closeWaitMs = 4500;

BOOL WINAPI onControl(DWORD control)
{
    requestTermination();
    if (control == CTRL_CLOSE_EVENT || control == CTRL_LOGOFF_EVENT || control == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(programEnded, closeWaitMs);
    return TRUE;
}
}  // namespace

void catchTerminationSignals()
{
    if (!programEnded) {
        programEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atexit([] { ::SetEvent(programEnded); });
    }
    ::SetConsoleCtrlHandler(onControl, TRUE);
}

void releaseTerminationSignals()
{
    ::SetConsoleCtrlHandler(onControl, FALSE);
}
