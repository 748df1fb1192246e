// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "line_time.h"
#include "log_line.h"

#include <QString>

// What hovering over a log line shows: when the console appended it, where
// a frame came from or went to, and for a received frame what its bytes say
// as this protocol's frame. Empty for a line the operator typed.
QString lineDetails(const LogLine &line);
