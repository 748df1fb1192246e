// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A kept line copied out of its log, to be put back as it was when the edit
// that replaced it is undone: a frame stays a frame with its bytes, time and
// connection, so its colours, marks, times and details come back with it.

#include "log_line.h"

#include <string>

struct KeptLine {
    LogLineKind kind = LogLineKind::Text;
    std::string bytes;
    qint64 timeMs = 0;
    LineOrigin origin;
    bool typed = false;

    static KeptLine of(const LogLine &line)
    {
        std::string scratch;
        const std::string_view bytes = line.isFrame() ? line.bytes : lineUtf8(line, scratch);
        return {line.kind, std::string(bytes), line.timeMs, line.origin, line.typed};
    }
    // A text line the operator typed, as a document of plain strings has.
    static KeptLine typedText(const QString &text) { return {LogLineKind::Text, text.toStdString(), 0, {}, true}; }

    // A view of it, valid while it lives.
    LogLine line() const
    {
        LogLine line;
        line.kind = kind;
        line.bytes = bytes;
        line.timeMs = timeMs;
        line.origin = origin;
        line.typed = typed;
        return line;
    }
    // What it holds, as counted against an undo limit.
    std::size_t size() const
    {
        return sizeof(KeptLine) + bytes.size() + std::size_t(origin.peerAddress.size()) * sizeof(QChar);
    }
};
