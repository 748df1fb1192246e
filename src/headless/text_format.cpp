// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_format.h"

#include "device_statistics.h"
#include "line_text.h"

#include <cstdio>

// Renders log lines, client lists, device statistics and errors as text lines that each end in a
// line feed. The append methods add to a string the caller owns, while errorLine returns its own.
// A statistics table is built over several calls: appendStatsHead sets the stamp and a new time
// table, and the appendStatsRow calls after it reuse both, so the head has to come before its
// rows.
void TextFormat::appendLogLine(std::string &out, const LogLine &line, std::string_view log)
{
    out += m_time.of(line.timeMs);
    out += " [";
    out += log;
    out += "] ";
    appendFileText(out, line);
    out += '\n';
}

void TextFormat::appendList(std::string &out, const ClientListing &list, qint64 timeMs)
{
    out += m_time.of(timeMs);
    // The number comes from list.count, not from the entries, so an empty list still gets this
    // line.
    out += " [list] count " + std::to_string(list.count) + '\n';
    for (const QString &entry : list.entries) {
        out += m_time.of(timeMs);
        out += " [list] " + entry.toStdString() + '\n';
    }
}

void TextFormat::appendListening(std::string &out, int port, qint64 timeMs)
{
    out += m_time.of(timeMs);
    out += " [listening] port " + std::to_string(port) + '\n';
}

// The error's kind is left unnamed because a text line shows only the message.
std::string TextFormat::errorLine(const QString &shownMessage, const QString &, qint64 timeMs)
{
    return (lineTime(timeMs) + QStringLiteral(" error: ") + shownMessage).toStdString() + '\n';
}

namespace {
// The dash keeps a value after each label, so an empty text does not shift the columns of a row.
std::string orDash(const QString &text)
{
    return text.isEmpty() ? std::string("-") : text.toStdString();
}

// No value gives "-"; 1.23456 gives "1.235".
std::string milliseconds(std::optional<double> ms)
{
    if (!ms)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *ms);
    return text;
}

std::string figures(const LatencyHistogram &histogram)
{
    return "min " + milliseconds(histogram.minMs()) + " median " + milliseconds(histogram.percentileMs(0.5)) + " p99 "
         + milliseconds(histogram.percentileMs(0.99)) + " max " + milliseconds(histogram.maxMs());
}
}  // namespace

// A line per device, after one that counts them and says how many rows of
// devices gone were given to newer ones.
void TextFormat::appendStatsHead(std::string &out, const DeviceStatistics &statistics, qint64 timeMs)
{
    // Rendered once and kept, so every row of the table carries the head's time however late it is
    // written.
    m_statsStamp = m_time.of(timeMs) + " [stats] ";
    // Times looked up for an earlier table are dropped here.
    m_statsTimes = LineTimeTable();
    out += m_statsStamp + "devices " + std::to_string(statistics.count()) + " forgotten "
         + std::to_string(statistics.forgotten()) + " (rows kept " + std::to_string(statistics.rowLimit()) + ")\n";
}

void TextFormat::appendStatsRow(std::string &out, const DeviceStatistics &statistics, int row)
{
    const DeviceStatistics::Device &device = statistics.device(row);
    const int position = statistics.position(row);
    out += m_statsStamp + device.address.toStdString();
    // A negative position means the device has none to show.
    out += " position " + (position < 0 ? std::string("-") : std::to_string(position));
    // The trailing ",..." says that the device had more ids than are listed, as in "1,2,...".
    out += " ids " + orDash(device.deviceIds().join(u',')) + (device.moreDeviceIds ? ",..." : "");
    // sinceMs serves both states: the start of the connection or the moment it ended.
    out += (device.connected() ? " connected since " : " disconnected at ") + m_statsTimes.of(device.sinceMs);
    out += " connections " + std::to_string(device.connections);
    out += " reports " + std::to_string(device.reports) + " approved " + std::to_string(device.approved) + " rejected "
         + std::to_string(device.rejected) + " elsewhere " + std::to_string(device.answeredElsewhere) + " lost "
         + std::to_string(device.lost);
    out += " bad frames " + std::to_string(device.badFrames()) + " (check " + std::to_string(device.wrongCheck)
         + ", length " + std::to_string(device.wrongLength) + ", start " + std::to_string(device.wrongStart) + ')';
    out += " bytes in " + std::to_string(device.bytesIn) + " out " + std::to_string(device.bytesOut)
         + " outside frames " + std::to_string(device.bytesOutsideFrames);
    // Zero stands for never seen and is not rendered as a time.
    out += " last seen " + (device.lastSeenMs ? m_statsTimes.of(device.lastSeenMs) : std::string("-"));
    out += " answer ms " + figures(device.latency) + " waited ms " + figures(device.waited);
    out += " faults " + std::to_string(device.faults) + '\n';
}
