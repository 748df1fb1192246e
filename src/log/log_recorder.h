#pragma once
// A log recorded line by line to a file as the console appends (Record to
// File).

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <string>

class ConsoleLog;
class RecordingWriter;

// Appends every line the console adds to a log, with its time, to a file:
// written at least once a second and when recording stops. A write error
// stops the recording; the log itself loses nothing. The receive path only
// copies each line's bytes; a writer thread turns them into text and writes
// them, so recording costs the console little.
//
// What waits for the writer is bounded: a file that takes lines more slowly
// than they come (a pipe, a network share, a stalled disk) stops the
// recording once backlogLimit bytes wait, and says up to which line the file
// is complete. Stopping, and the recorder's end with the program, wait at
// most endWaitMs for the writer, then tell what it did not write.
class LogRecorder : public QObject {
    Q_OBJECT
public:
    // 32 MiB of lines become about 100 MB of text, which a disk writes well
    // within endWaitMs, so a full backlog still ends in time on a sound disk;
    // and it is small beside what the window's own log holds by then.
    static constexpr std::size_t backlogLimit = std::size_t(32) << 20;
    static constexpr int endWaitMs = 1000;

    explicit LogRecorder(ConsoleLog &log, QObject *parent = nullptr);
    // Writes what was handed over, waiting at most endWaitMs; what the file
    // did not take by then is told on standard error.
    ~LogRecorder() override;

    // Starts appending to path (see openForWriting: a new file is the
    // owner's alone, a symbolic link is refused); false with the reason when
    // it cannot.
    bool start(const QString &path, QString *error);
    // Like the destruction, but what was not written is told by failed().
    void stop();
    bool isRecording() const { return m_writer != nullptr; }
    QString path() const { return m_path; }

signals:
    void failed(const QString &error);

private:
    class Writer;
    enum class Ending { Stopped, ProgramEnd };
    void flush();
    void handOver();
    void end(Ending ending);
    void stopOverflowing();
    void writerFailed(const RecordingWriter *writer, const QString &error);
    void tellLater(const QString &error);

    QString m_path;
    std::shared_ptr<Writer> m_writer;
    std::string m_pending;  // lines since the last flush, as records
    qsizetype m_pendingLines = 0;
    std::size_t m_pendingBytes = 0;  // the lines' own bytes
    QTimer m_flushTimer;
};
