// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the headless console writes a line: one implementation per format
// (text lines, JSON Lines), so the output itself only buffers and writes.

#include "client_listing.h"
#include "log_line.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>

class DeviceStatistics;

class OutputFormat {
public:
    virtual ~OutputFormat() = default;

    // A log line, with its line end. `log` names the log it came from.
    virtual void appendLogLine(std::string &out, const LogLine &line, std::string_view log) = 0;
    // The client list and the counter, as the window shows them, taken at timeMs.
    virtual void appendList(std::string &out, const ClientListing &list, qint64 timeMs) = 0;
    // The device statistics taken at timeMs, in parts so that a table of
    // many devices can be written a slice at a time: its head (how many
    // rows, how many forgotten), each row in turn, its end. A table is
    // written whole before the next begins.
    virtual void appendStatsHead(std::string &out, const DeviceStatistics &statistics, qint64 timeMs) = 0;
    virtual void appendStatsRow(std::string &out, const DeviceStatistics &statistics, int row) = 0;
    virtual void appendStatsEnd(std::string &out) = 0;
    // The whole table at once.
    void appendStats(std::string &out, const DeviceStatistics &statistics, qint64 timeMs);
    // The port the system chose for --port 0, written just before "Listen start".
    virtual void appendListening(std::string &out, int port, qint64 timeMs) = 0;
    // A failure as its box would show it, or a refused command, with its
    // line end, for standard error; `kind` says which (a refusal's kind, or
    // "failure", "capture", "output").
    virtual std::string errorLine(const QString &shownMessage, const QString &kind, qint64 timeMs) = 0;

    enum class Kind { Text, Json };
    static std::unique_ptr<OutputFormat> make(Kind kind);
};
