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
    void appendStats(std::string &out, const DeviceStatistics &statistics, qint64 timeMs) override;
    void appendListening(std::string &out, int port, qint64 timeMs) override;
    std::string errorLine(const QString &shownMessage, const QString &kind, qint64 timeMs) override;

private:
    LineTimeText m_time{TimeStyle::Local};
};
