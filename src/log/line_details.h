#pragma once

#include "log_store.h"

#include <QString>

// What hovering over a log line shows: when the console appended it, where
// a frame came from or went to, and for a received frame what its bytes say
// as this protocol's frame. Empty for a line the operator typed.
QString lineDetails(const LogStore::Line &line);

// A line's time as saved logs and tool tips write it: local ISO 8601 to the
// millisecond.
QString lineTime(qint64 timeMs);
