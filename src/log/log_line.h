// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log line, the one shape the whole log layer passes around: a handler
// appends it, the log announces it, the store hands it back, the recorder
// queues it (line_record.h) and one formatter writes its text (line_text.h).
// It is a view: its bytes are borrowed, from the appender for the call or
// from the store's block for as long as the store holds the line.

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

enum class LogLineKind : std::uint8_t { Text, Received, Sent };

struct LineOrigin {
    QString peerAddress;
    int position = -1;
};

struct LogLine {
    LogLineKind kind = LogLineKind::Text;
    std::string_view bytes;  // a frame's bytes, or a text line's text as UTF-8
    qint64 timeMs = 0;       // when the console appended it, ms since the epoch
    // The connection at that moment: a frame's, or a text line's that is
    // about one (its connect, disconnect, error or fault line); none for
    // the console's other lines.
    LineOrigin origin;
    bool typed = false;  // the operator's own line: no time, no origin
    // A sent frame a reply fault made: what the fault did ("delayed 3000 ms").
    // Announced with the line (JSON Lines carry it); the store keeps it not.
    QString fault;
    // A text line its appender has as a QString, so the view need not decode
    // it again. A caller may give it alone: the log and the store turn it into
    // bytes, so every line the log announces carries bytes; lines the store
    // hands back carry bytes alone.
    QString text;

    bool isFrame() const { return kind != LogLineKind::Text; }
    // The line as the view shows it (see line_text.h).
    QString rendered() const;
};

// A text line's UTF-8: its bytes, or its QString text written into `scratch`.
std::string_view lineUtf8(const LogLine &line, std::string &scratch);
