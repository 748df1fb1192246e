// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "console_options.h"

// The console without a window: the same session and handlers, on a core
// application (no display, no widget). Listens at once, writes every log
// line to standard output and every failure to standard error, and ends on
// `quit`, SIGINT, SIGTERM, SIGHUP or when the reader of standard output goes
// away (see console_end.h). Creates the application from argc/argv and
// returns the exit status.
int runHeadlessConsole(int &argc, char *argv[], const HeadlessOptions &options);
