// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_console.h"

// Builds form before end, which takes its session; closing the form then triggers end.
WindowConsole::WindowConsole(const SessionOptions &options) : form(options), end(form.session())
{
    QObject::connect(&form, &TForm1::closed, &end, &ConsoleEnd::end);
}
