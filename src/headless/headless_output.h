#pragma once
// What the headless console writes: both logs' lines on standard output,
// stamped and labelled, as text or as JSON Lines; failures and refused
// commands on standard error.

#include "line_time.h"
#include "log_line.h"

#include <QString>
#include <QStringList>

#include <string>

class ConsoleLog;

class HeadlessOutput {
public:
    enum class Format { Text, Json };
    explicit HeadlessOutput(Format format)
        : m_format(format), m_time(format == Format::Json ? TimeStyle::LocalWithOffset : TimeStyle::Local) {}

    // The log's lines go here from now on, and are no longer kept.
    void mirror(ConsoleLog &log);
    // A failure's message (as its box would show it), or a refused command.
    void writeError(const QString &message);
    // The client list and the counter, as the window shows them.
    void writeList(const QStringList &entries, const QString &counter);
    void flush();

private:
    void write(const LogLine &line, const std::string &log);
    void appendTime(qint64 timeMs);

    Format m_format;
    std::string m_buffer;
    LineTimeText m_time;
    qint64 m_flushedAtMs = 0;
};

// A JSON string literal, quotes included; every character representable.
std::string jsonString(const QString &text);
