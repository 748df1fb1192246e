// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Unit1.h"
#include "console_end.h"
#include "console_window.h"

// The window as the program runs it: closing it, or a termination signal,
// closes the window's loop and every nested one (an open failure box
// included); the pauses stop waiting meanwhile.
class WindowConsole {
public:
    explicit WindowConsole(const SessionOptions &options = {});

    TForm1 form;
    ConsoleEnd end;
    // The menu bar above the designed area; goes first, giving the form back.
    ConsoleWindow frame{form};
};
