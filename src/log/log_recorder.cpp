#include "log_recorder.h"

#include "console_log.h"
#include "line_record.h"
#include "line_text.h"
#include "recording_writer.h"
#include "system_file.h"

#include <QLocale>

#include <chrono>
#include <cstdio>

namespace {
constexpr int recordFlushIntervalMs = 1000;
constexpr std::size_t recordHandOverBytes = 256 << 10;
// The writer writes whole lines in pieces of about this size, so it knows
// after each write up to which line the file is complete, and an abandoned
// writer stops after at most one piece.
constexpr std::size_t writePieceBytes = 64 << 10;
}  // namespace

namespace {
// A line as the recorder keeps it until the writer takes it, as a record:
// what a file line needs (kind, time, bytes) and no origin, which files do
// not write and which would cost the receive path a conversion. Returns the
// line's own byte count.
std::size_t appendRecord(std::string &records, const LogLine &line)
{
    LogLine recorded;
    recorded.kind = line.kind;
    recorded.bytes = line.bytes;  // a text line's UTF-8, as the log announces it
    recorded.timeMs = line.timeMs;
    LineRecord::append(records, recorded);
    return recorded.bytes.size();
}

QString withDigitGroups(qint64 number) { return QLocale(QLocale::English).toString(number); }

// How far a recording's file got.
struct RecordingProgress {
    qint64 linesHanded = 0;
    qint64 linesWritten = 0;
    std::size_t bytesUnwritten = 0;  // the unwritten lines' own bytes
    qint64 lastTimeMs = 0;           // of the last line written
    std::string lastText;
};

// "every line up to line 1,234 (2026-12-14T09:51:50.123 Listen start)", the
// text cut short.
QString writtenUpTo(const RecordingProgress &progress)
{
    if (progress.linesWritten == 0)
        return QObject::tr("no line of this recording");
    constexpr qsizetype shownText = 40;
    QString text = QString::fromUtf8(progress.lastText);
    if (text.size() > shownText)
        text = text.left(shownText) + QStringLiteral("...");
    return QObject::tr("every line up to line %1 (%2 %3)")
        .arg(withDigitGroups(progress.linesWritten), lineTime(progress.lastTimeMs), text);
}
}  // namespace

// The writer thread's part for a log: the file, the lines' text, and up to
// which line the file is complete.
class LogRecorder::Writer : public RecordingWriter {
public:
    using Progress = RecordingProgress;

    Writer(const QString &path, LogRecorder *recorder)
        : RecordingWriter(recorder, [recorder](const RecordingWriter *writer, const QString &reason) {
              recorder->writerFailed(writer, reason);
          }),
          m_path(path)
    {
    }

    bool open(QString *error)
    {
        if (m_file.open(m_path, SystemFile::Mode::Append))
            return true;
        *error = m_file.error();
        return false;
    }

    void hand(std::string records, qsizetype lines, std::size_t bytes)
    {
        RecordingWriter::hand(std::move(records), [this, lines, bytes] {
            m_progress.linesHanded += lines;
            m_progress.bytesUnwritten += bytes;
        });
    }

    Progress progress() const
    {
        return locked([this] { return m_progress; });
    }

private:
    // Turns records into text and writes them piece by piece; false when
    // writing failed or the writer was abandoned.
    bool write(std::string &records) override
    {
        std::string piece;
        piece.reserve(writePieceBytes + (4 << 10));
        qsizetype lines = 0;
        std::size_t recordBytes = 0, lineBytes = 0, lastStart = 0;
        qint64 lastTimeMs = 0;
        for (std::size_t at = 0; at < records.size();) {
            const LogLine line = LineRecord::read(records.data() + at);
            at += LineRecord::size(line);
            lastTimeMs = line.timeMs;
            lastStart = piece.size();
            appendFileLine(piece, line, &m_time);
            ++lines;
            recordBytes += LineRecord::size(line);
            lineBytes += line.bytes.size();
            if (piece.size() < writePieceBytes && at < records.size())
                continue;
            if (!stillWanted())
                return false;
            if (!m_file.write(piece))
                return failed(m_file.error());
            written(recordBytes, [&] {
                m_progress.linesWritten += lines;
                m_progress.bytesUnwritten -= lineBytes;
                m_progress.lastTimeMs = lastTimeMs;
                const std::size_t lastText = piece.find('\t', lastStart) + 1;  // after the time
                m_progress.lastText.assign(piece, lastText, piece.size() - lastText - 1);
            });
            piece.clear();
            lines = 0;
            recordBytes = lineBytes = 0;
        }
        return true;
    }

    void finish(bool afterFailure) override
    {
        if (!m_file.commit() && !afterFailure)
            failed(m_file.error());
    }

    const QString m_path;
    SystemFile m_file;    // the writer thread's own once it runs
    LineTimeText m_time;  // the writer thread's own
    Progress m_progress;  // guarded by the lock (locked())
};

LogRecorder::LogRecorder(ConsoleLog &log, QObject *parent) : QObject(parent)
{
    m_flushTimer.setInterval(recordFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &LogRecorder::flush);
    connect(&log, &ConsoleLog::appended, this, [this](const LogLine &line) {
        if (!isRecording())
            return;
        m_pendingBytes += appendRecord(m_pending, line);
        ++m_pendingLines;
        // Handed over in pieces of a fixed size under a stream, so the
        // receive path never grows (and faults in) a large buffer.
        if (m_pending.size() >= recordHandOverBytes)
            flush();
    });
}

LogRecorder::~LogRecorder()
{
    end(Ending::ProgramEnd);
}

bool LogRecorder::start(const QString &path, QString *error)
{
    stop();
    auto writer = std::make_shared<Writer>(path, this);
    QString reason;
    if (!writer->open(&reason)) {
        if (error)
            *error = reason;
        return false;
    }
    RecordingWriter::startThread(writer);
    m_writer = std::move(writer);
    m_path = path;
    m_flushTimer.start();
    return true;
}

void LogRecorder::stop()
{
    end(Ending::Stopped);
}

void LogRecorder::end(Ending ending)
{
    if (!m_writer)
        return;
    // The last lines go over whatever waits: the wait below bounds them.
    handOver();
    m_flushTimer.stop();
    const std::shared_ptr<Writer> writer = std::move(m_writer);
    if (writer->end(true, std::chrono::milliseconds(endWaitMs)))
        return;
    const Writer::Progress progress = writer->progress();
    const QString untold = tr("%1 of its %2 lines (%3 bytes) were not written within %4 s; the file holds %5, "
                                  "and may end in part of the lines after it.")
                               .arg(withDigitGroups(progress.linesHanded - progress.linesWritten),
                                    withDigitGroups(progress.linesHanded), withDigitGroups(qint64(progress.bytesUnwritten)),
                                    QString::number(endWaitMs / 1000), writtenUpTo(progress));
    if (ending == Ending::Stopped) {
        tellLater(untold);
        return;
    }
    const QByteArray line = (QStringLiteral("cardconsole: recording to %1: ").arg(m_path) + untold + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

void LogRecorder::flush()
{
    if (!m_writer || m_pending.empty())
        return;
    if (m_writer->backlog() + m_pending.size() > backlogLimit)
        stopOverflowing();
    else
        handOver();
}

void LogRecorder::handOver()
{
    if (m_pending.empty())
        return;
    m_writer->hand(std::exchange(m_pending, m_writer->spareBuffer(recordHandOverBytes + (4 << 10))),
                   std::exchange(m_pendingLines, 0), std::exchange(m_pendingBytes, 0));
}

// The file takes lines more slowly than the log gets them: rather than hold
// ever more of them, recording stops with what the file holds.
void LogRecorder::stopOverflowing()
{
    const std::size_t waiting = m_writer->backlog() + m_pending.size();
    m_pending.clear();
    m_pendingLines = 0;
    m_pendingBytes = 0;
    m_flushTimer.stop();
    const std::shared_ptr<Writer> writer = std::move(m_writer);
    const bool ended = writer->end(false, std::chrono::milliseconds(endWaitMs));
    const Writer::Progress progress = writer->progress();
    QString reason = tr("the file takes lines more slowly than the log gets them, and %1 MB of lines were waiting for it. "
                        "It holds %2")
                         .arg(QString::number(double(waiting) / (1 << 20), 'f', 1), writtenUpTo(progress));
    reason += ended ? tr("; later lines are not in it.") : tr("; a write of later lines was still under way.");
    tellLater(reason);
}

void LogRecorder::writerFailed(const RecordingWriter *writer, const QString &error)
{
    if (writer != m_writer.get())
        return;  // a writer already let go
    m_pending.clear();
    m_pendingLines = 0;
    m_pendingBytes = 0;
    stop();
    emit failed(error);
}

// Told from the event loop: the recording may end inside a log's append,
// deep in a handler, where a message box must not open.
void LogRecorder::tellLater(const QString &error)
{
    QMetaObject::invokeMethod(this, [this, error] { emit failed(error); }, Qt::QueuedConnection);
}
