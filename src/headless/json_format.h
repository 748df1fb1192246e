// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON Lines: one object a line, with the time's offset from UTC; a frame
// line carries its bytes, its connection and, received, its frame's fields.

#include "line_time.h"
#include "output_format.h"

class JsonFormat : public OutputFormat {
public:
    void appendLogLine(std::string &out, const LogLine &line, std::string_view log) override;
    void appendList(std::string &out, const ClientListing &list, qint64 timeMs) override;
    void appendStatsHead(std::string &out, const DeviceStatistics &statistics, qint64 timeMs) override;
    void appendStatsRow(std::string &out, const DeviceStatistics &statistics, int row) override;
    void appendStatsEnd(std::string &out) override;
    void appendListening(std::string &out, int port, qint64 timeMs) override;
    std::string errorLine(const QString &shownMessage, const QString &kind, qint64 timeMs) override;

private:
    LineTimeText m_time{TimeStyle::LocalWithOffset};
    // The table being written: its times, each second worked out once.
    LineTimeTable m_statsTimes{TimeStyle::LocalWithOffset};
    bool m_statsFirstRow = true;
};

// A JSON string literal, quotes included; every character representable.
std::string jsonString(const QString &text);
