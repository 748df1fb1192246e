#pragma once
// A log line as text files hold it: one line of the file, UTF-8, its
// control characters and backslashes escaped, a frame as its hex dump.

#include "log_line.h"
#include "log_store.h"

#include <QByteArray>

#include <string>
#include <string_view>

// A line's text as saved and recorded logs write it, added to out.
void appendLineText(std::string &out, LogLineKind kind, std::string_view bytes);

// One saved line with its line end. With times, a line the console
// appended starts with its local time to the millisecond and a tab, a typed
// line with the tab alone.
QByteArray savedLine(const LogStore::Line &line, bool withTimes);
