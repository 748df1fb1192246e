// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every text a log line is written as, in one place. A frame is its prefix
// and its hex dump text ("     Re: 02 10 ... "); a text line is its text,
// which files and standard output write escaped (escaped_text.h) so that
// every log line stays one line of the file.

#include "line_time.h"
#include "log_line.h"

#include <QString>

#include <string>

// The line as the view shows it.
QString shownText(const LogLine &line);

// The line as files and standard output write it, added to out.
void appendFileText(std::string &out, const LogLine &line);

// One line of a saved or recorded file with its line end, added to out.
// With times, a line the console appended starts with its local time and a
// tab, a typed line with the tab alone.
void appendFileLine(std::string &out, const LogLine &line, LineTimeText *times);
