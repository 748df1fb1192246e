// SPDX-License-Identifier: GPL-3.0-or-later
#include "output_format.h"

#include "device_statistics.h"
#include "json_format.h"
#include "text_format.h"

// Creates the formatter for a kind, text unless it is Json, and composes a whole statistics table
// from the virtual head, row and end steps.
std::unique_ptr<OutputFormat> OutputFormat::make(Kind kind)
{
    if (kind == Kind::Json)
        return std::make_unique<JsonFormat>();
    return std::make_unique<TextFormat>();
}

void OutputFormat::appendStats(std::string &out, const DeviceStatistics &statistics, qint64 timeMs)
{
    appendStatsHead(out, statistics, timeMs);
    // With no devices, head and end still go out.
    for (int row = 0; row < statistics.count(); ++row)
        appendStatsRow(out, statistics, row);
    appendStatsEnd(out);
}
