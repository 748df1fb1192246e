// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's half of a recording to a file (Record to File, Record
// Capture): records kept as the console appends, handed to the writer
// thread (RecordingWriter) a piece at a time and at least once a second,
// the bound on what may wait for the file, the stop when the file falls
// that far behind, the end that waits a fixed time at most, and failures
// told from the event loop. A kind of recording adds only its record
// format, its counts and its words.
//
// What waits for the writer is bounded: a file that takes records more
// slowly than they come (a pipe, a network share, a stalled disk) stops the
// recording once backlogLimit bytes wait, and the kind says how far the
// file got. Stopping, and the end with the program, wait at most endWaitMs
// for the writer, then tell what it did not write.

#include "recording_writer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <string>

class Recording : public QObject {
    Q_OBJECT
public:
    // 32 MiB of records become about 100 MB of text, which a disk writes
    // well within endWaitMs, so a full backlog still ends in time on a
    // sound disk.
    static constexpr std::size_t backlogLimit = std::size_t(32) << 20;
    static constexpr int endWaitMs = 1000;

    bool isRecording() const { return m_writer != nullptr; }
    QString path() const { return m_path; }
    // Writes what was handed over, waiting at most endWaitMs; what was not
    // written by then is told by failed().
    void stop();

signals:
    void failed(const QString &error);

protected:
    explicit Recording(QObject *parent = nullptr);
    // A kind's destructor calls endWithTheProgram() first, while its writer
    // and counts are still there: what the file did not take is told on
    // standard error then.
    ~Recording() override;
    void endWithTheProgram();

    // What a kind's writer tells when writing failed.
    RecordingWriter::FailureNotice failureNotice();
    // Recording from now on through a writer whose file is open.
    void begin(std::shared_ptr<RecordingWriter> writer, const QString &path);
    // Records go here; added() after each.
    std::string &pending() { return m_pending; }
    void added();

    // The kind hands its pending records over with its counts, or forgets
    // the counts of records dropped.
    virtual void handOver(RecordingWriter &writer, std::string records) = 0;
    virtual void forgetPending() = 0;
    // What the file did not take within endWaitMs; why the recording
    // stopped when `waitingMb` waited for the file (`ended`: the writer
    // finished the piece under way); the name of the recording on standard
    // error ("recording to /tmp/log.txt").
    virtual QString notWritten(const RecordingWriter &writer) const = 0;
    virtual QString overflowed(const RecordingWriter &writer, double waitingMb, bool ended) const = 0;
    virtual QString endName() const = 0;

private:
    enum class Ending { Stopped, ProgramEnd };
    void flush();
    void handPending();
    void end(Ending ending);
    void stopOverflowing();
    void writerFailed(const RecordingWriter *writer, const QString &error);
    void tellLater(const QString &error);

    QString m_path;
    std::shared_ptr<RecordingWriter> m_writer;
    std::string m_pending;
    QTimer m_flushTimer;
};
