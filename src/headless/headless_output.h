#pragma once
// What the headless console writes: both logs' lines on standard output,
// stamped and labelled, in the chosen format; failures and refused commands
// on standard error. Lines are buffered and written in large pieces; a
// reader of standard output that goes away ends the console.

#include "output_format.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class ConsoleLog;

class HeadlessOutput {
public:
    explicit HeadlessOutput(OutputFormat::Kind format) : m_format(OutputFormat::make(format)) {}

    // The log's lines go here from now on, and are no longer kept.
    void mirror(ConsoleLog &log);
    // A failure's message (as its box would show it), or a refused command.
    void writeError(const QString &message);
    // The client list and the counter, as the window shows them.
    void writeList(const QStringList &entries, int count);
    // The port the system chose for --port 0.
    void writeListening(int port);
    void flush();

private:
    void write(const LogLine &line, const std::string &log);

    std::unique_ptr<OutputFormat> m_format;
    std::string m_buffer;
    qint64 m_flushedAtMs = 0;
};
