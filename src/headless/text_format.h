// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text lines: "<local time> [<log>] <line as files write it>", failures as
// "<local time> error: <message>".

#include "line_time.h"
#include "output_format.h"

class TextFormat : public OutputFormat {
public:
    void appendLogLine(std::string &out, const LogLine &line, std::string_view log) override;
    void appendList(std::string &out, const ClientListing &list, qint64 timeMs) override;
    void appendStatsHead(std::string &out, const DeviceStatistics &statistics, qint64 timeMs) override;
    void appendStatsRow(std::string &out, const DeviceStatistics &statistics, int row) override;
    void appendStatsEnd(std::string &) override {}
    void appendListening(std::string &out, int port, qint64 timeMs) override;
    std::string errorLine(const QString &shownMessage, const QString &kind, qint64 timeMs) override;

private:
    LineTimeText m_time{TimeStyle::Local};
    // The table being written: the stamp of each of its lines, its times.
    std::string m_statsStamp;
    LineTimeTable m_statsTimes;
};
