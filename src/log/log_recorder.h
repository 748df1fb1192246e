// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log recorded line by line to a file as the console appends (Record to
// File).

#include "recording.h"

#include <QString>

#include <cstddef>
#include <memory>

class ConsoleLog;

// Appends every line the console adds to a log, with its time, to a file:
// written at least once a second and when recording stops. A write error
// stops the recording; the log itself loses nothing. The receive path only
// copies each line's bytes; a writer thread turns them into text and writes
// them, so recording costs the console little. Bounded and ended as every
// Recording is; a file that falls behind is told up to which line it is
// complete.
class LogRecorder : public Recording {
    Q_OBJECT
public:
    explicit LogRecorder(ConsoleLog &log, QObject *parent = nullptr);
    // Writes what was handed over, waiting at most endWaitMs; what the file
    // did not take by then is told on standard error.
    ~LogRecorder() override;

    // Starts appending to path; false with the reason when it cannot.
    bool start(const QString &path, QString *error);

private:
    class Writer;
    void handOver(RecordingWriter &writer, std::string records) override;
    void forgetPending() override;
    QString notWritten(const RecordingWriter &writer) const override;
    QString overflowed(const RecordingWriter &writer, double waitingMb, bool ended) const override;
    QString endName() const override;

    qsizetype m_pendingLines = 0;
    std::size_t m_pendingBytes = 0;  // the lines' own bytes
};
