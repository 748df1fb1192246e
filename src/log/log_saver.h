// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log saved whole to a file (Save As, with or without times).

#include "line_time.h"
#include "system_file.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class ConsoleLog;

// Writes the lines a log holds when it starts, in slices so the window
// keeps answering, into a temporary file put in place at the end: a
// cancelled or failed save leaves no file behind. Clearing or editing the log meanwhile fails the save.
class LogSaver : public QObject {
    Q_OBJECT
public:
    LogSaver(const ConsoleLog &log, const QString &path, bool withTimes, QObject *parent = nullptr);
    // Only these of the log's lines, in this order (Save Shown Lines); the
    // whole log if never called.
    void setLines(std::vector<qsizetype> lines);
    void start();
    void cancel();

signals:
    void progress(qsizetype linesWritten, qsizetype lineCount);
    // An empty error text means the file is written; `cancelled` that the
    // operator stopped it.
    void finished(const QString &error, bool cancelled);

private:
    void writeSlice();
    void lineMovedIn(qsizetype line);
    void finish(const QString &error, bool cancelled = false);

    QPointer<const ConsoleLog> m_log;
    QString m_path;
    SystemFile m_file;
    bool m_withTimes;
    LineTimeText m_times;
    qsizetype m_total = 0;
    qsizetype m_next = 0;
    bool m_done = false;
    bool m_logChanged = false;
    std::optional<std::vector<qsizetype>> m_lines;
    // Lines that came after the save began and were put in among the ones
    // it saves, by where they stand now: passed over.
    std::vector<qsizetype> m_movedIn;
};
