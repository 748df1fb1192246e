// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_format.h"

#include "device_statistics.h"
#include "frame_description.h"
#include "hex.h"

#include <cstdio>
#include <utility>

namespace {
const char *kindName(LogLineKind kind)
{
    return kind == LogLineKind::Sent ? "sent" : "received";
}

// Appends two digits a byte, high half first, with no separator.
void appendLowerHex(std::string &out, std::string_view bytes)
{
    for (const char byte : bytes) {
        // Plain char may be signed: without this, a byte of 0x80 or more would turn negative and
        // the shift would not give its high digit.
        const auto value = static_cast<unsigned char>(byte);
        out += hexDigit(value >> 4u, HexLetters::Lower);
        out += hexDigit(value, HexLetters::Lower);
    }
}

// A received frame's fields, as the log's tool tip reads them, for a rig to
// check without parsing prose: ,"frame":{"fields":[{"name":"STX","offset":0,
// "length":1,"value":"02","verdict":"right","note":""},...]}. Every field has
// all six keys; bytes that are not a frame end with the field that stops the
// reading, verdict "wrong".
void appendFrameFields(std::string &out, std::string_view bytes)
{
    // Starts with a comma, so the caller must have an object open with a member already in it.
    out += ",\"frame\":{\"fields\":[";
    const FrameDescription description = describeFrame(bytes);
    for (std::size_t i = 0; i < description.fields.size(); ++i) {
        const FrameField &field = description.fields[i];
        out += i ? ",{\"name\":\"" : "{\"name\":\"";
        // Field and verdict names go in without escaping, so they must hold no quote, backslash or
        // control character.
        out += frameFieldName(field.name);
        out += "\",\"offset\":" + std::to_string(field.offset) + ",\"length\":" + std::to_string(field.length);
        out += ",\"value\":" + jsonString(QString::fromLatin1(field.value)) + ",\"verdict\":\"";
        out += frameVerdictName(field.verdict);
        out += "\",\"note\":" + jsonString(QString::fromLatin1(field.note)) + '}';
    }
    out += "]}";
}
}  // namespace

// The result carries its own quotes, so callers add none; empty text gives a pair of quotes.
std::string jsonString(const QString &text)
{
    std::string json = "\"";
    for (qsizetype i = 0; i < text.size();) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80) {
            // A run of non-ASCII characters in UTF-8, surrogate pairs whole.
            qsizetype end = i;
            // Half a surrogate pair converted alone would not give its character, so the whole run
            // is converted at once. The run holds at least the character at i, so the outer loop
            // moves on.
            while (end < text.size() && text[end].unicode() >= 0x80)
                ++end;
            json += QStringView(text).mid(i, end - i).toUtf8().toStdString();
            i = end;
            continue;
        }
        if (u == u'"' || u == u'\\') {
            json += '\\';
            json += char(u);
        } else if (u < 0x20 || u == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(u));
            json += escape;
        } else {
            json += char(u);
        }
        ++i;
    }
    return json + '"';
}

// Appends one object on one line. The log's name is put in unescaped, unlike the text.
void JsonFormat::appendLogLine(std::string &out, const LogLine &line, std::string_view log)
{
    out += "{\"time\":\"";
    out += m_time.of(line.timeMs);
    out += "\",\"log\":\"";
    out += log;
    out += "\",\"text\":" + jsonString(line.rendered());
    // Lines that are not frames end after "text": a reader must take the keys below as optional.
    if (line.isFrame()) {
        out += ",\"kind\":\"";
        out += kindName(line.kind);
        out += "\",\"bytes\":\"";
        appendLowerHex(out, line.bytes);
        out += "\",\"peer\":" + jsonString(line.origin.peerAddress)
             + ",\"position\":" + std::to_string(line.origin.position);
        if (line.kind == LogLineKind::Received)
            appendFrameFields(out, line.bytes);
        // The key is left out when there is no fault, not written as an empty string.
        if (!line.fault.isEmpty())
            out += ",\"fault\":" + jsonString(line.fault);
    }
    out += "}\n";
}

// "entries" as the window shows them; "clients" the same as fields:
// [{"position":0,"address":"127.0.0.1"},...].
void JsonFormat::appendList(std::string &out, const ClientListing &list, qint64 timeMs)
{
    out += "{\"time\":\"";
    out += m_time.of(timeMs);
    out += "\",\"log\":\"list\",\"count\":" + std::to_string(list.count) + ",\"entries\":[";
    for (qsizetype i = 0; i < list.entries.size(); ++i) {
        if (i)
            out += ',';
        out += jsonString(list.entries[i]);
    }
    out += "],\"clients\":[";
    // Runs over the addresses, not the entries: the two lists may differ in length, and "position"
    // is the index in this one.
    for (qsizetype i = 0; i < list.addresses.size(); ++i)
        out += (i ? ",{\"position\":" : "{\"position\":") + std::to_string(i)
             + ",\"address\":" + jsonString(list.addresses[i]) + '}';
    out += "]}\n";
}

void JsonFormat::appendListening(std::string &out, int port, qint64 timeMs)
{
    out += "{\"time\":\"";
    out += m_time.of(timeMs);
    out += "\",\"log\":\"listening\",\"port\":" + std::to_string(port) + "}\n";
}

// Returned rather than appended, since the caller sends it apart from the buffered lines, possibly
// to another stream.
std::string JsonFormat::errorLine(const QString &shownMessage, const QString &kind, qint64 timeMs)
{
    return "{\"time\":\"" + lineTime(timeMs, TimeStyle::LocalWithOffset).toStdString()
         + "\",\"error\":" + jsonString(shownMessage) + ",\"kind\":" + jsonString(kind) + "}\n";
}

namespace {
// No value gives null, which a reader can tell from a measured 0.000; 1.5 gives 1.500.
std::string jsonMilliseconds(std::optional<double> ms)
{
    if (!ms)
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *ms);
    return text;
}
}  // namespace

// {"time":...,"log":"stats","row_limit":N,"forgotten":N,"devices":[...]}
void JsonFormat::appendStatsHead(std::string &out, const DeviceStatistics &statistics, qint64 timeMs)
{
    out += "{\"time\":\"";
    out += m_time.of(timeMs);
    out += "\",\"log\":\"stats\",\"row_limit\":" + std::to_string(statistics.rowLimit())
         + ",\"forgotten\":" + std::to_string(statistics.forgotten()) + ",\"devices\":[";
    // Both are set anew for each table: a flag left false by the last one would put a comma before
    // the first row.
    m_statsTimes = LineTimeTable(TimeStyle::LocalWithOffset);
    m_statsFirstRow = true;
}

namespace {
// {"min":..,"median":..,"p99":..,"max":..}, in ms, null before the first.
std::string jsonFigures(const LatencyHistogram &histogram)
{
    return "{\"min\":" + jsonMilliseconds(histogram.minMs()) + ",\"median\":"
         + jsonMilliseconds(histogram.percentileMs(0.5)) + ",\"p99\":" + jsonMilliseconds(histogram.percentileMs(0.99))
         + ",\"max\":" + jsonMilliseconds(histogram.maxMs()) + '}';
}

// Zero stands for no time and gives null. The quotes are added here, so that null stays bare.
std::string jsonTime(LineTimeTable &times, qint64 timeMs)
{
    return timeMs ? '"' + times.of(timeMs) + '"' : std::string("null");
}
}  // namespace

// Appends one device's object, without a line break; valid only between appendStatsHead and
// appendStatsEnd.
void JsonFormat::appendStatsRow(std::string &out, const DeviceStatistics &statistics, int row)
{
    const DeviceStatistics::Device &device = statistics.device(row);
    const int position = statistics.position(row);
    // Reads the flag and clears it in one step: the first row starts with "{", the later ones with
    // ",{".
    out += std::exchange(m_statsFirstRow, false) ? "{" : ",{";
    out += "\"address\":" + jsonString(device.address);
    // A negative position means the device has no place in the list now, and gives null. The
    // brackets are needed, as + binds tighter than the choice.
    out += ",\"position\":" + (position < 0 ? std::string("null") : std::to_string(position));
    out += ",\"device_ids\":[";
    const QStringList ids = device.deviceIds();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i)
            out += ',';
        out += jsonString(ids[i]);
    }
    out += "],\"more_device_ids\":";
    out += device.moreDeviceIds ? "true" : "false";
    out += ",\"connected\":";
    out += device.connected() ? "true" : "false";
    out += ",\"since\":" + jsonTime(m_statsTimes, device.sinceMs);
    out += ",\"connections\":" + std::to_string(device.connections);
    out += ",\"reports\":" + std::to_string(device.reports);
    out += ",\"approved\":" + std::to_string(device.approved);
    out += ",\"rejected\":" + std::to_string(device.rejected);
    out += ",\"elsewhere\":" + std::to_string(device.answeredElsewhere);
    out += ",\"lost\":" + std::to_string(device.lost);
    out += ",\"bad_frames\":" + std::to_string(device.badFrames());
    out += ",\"wrong_check\":" + std::to_string(device.wrongCheck);
    out += ",\"wrong_length\":" + std::to_string(device.wrongLength);
    out += ",\"wrong_start\":" + std::to_string(device.wrongStart);
    out += ",\"bytes_in\":" + std::to_string(device.bytesIn);
    out += ",\"bytes_out\":" + std::to_string(device.bytesOut);
    out += ",\"bytes_outside_frames\":" + std::to_string(device.bytesOutsideFrames);
    out += ",\"last_seen\":" + jsonTime(m_statsTimes, device.lastSeenMs);
    out += ",\"answer_ms\":" + jsonFigures(device.latency);
    out += ",\"waited_ms\":" + jsonFigures(device.waited);
    out += ",\"faults\":" + std::to_string(device.faults) + '}';
}

// Closes what appendStatsHead opened; with no rows between, "devices" is an empty array. The
// record's only line break comes here, so the whole table is one line.
void JsonFormat::appendStatsEnd(std::string &out)
{
    out += "]}\n";
}
