// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_recorder.h"

#include "console_log.h"
#include "digit_groups.h"
#include "line_record.h"
#include "line_text.h"
#include "recording_writer.h"
#include "system_file.h"

#include <chrono>
#include <cstdio>

namespace {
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

    Writer(const QString &path, QObject *owner, FailureNotice notice)
        : RecordingWriter(owner, std::move(notice)), m_path(path)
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

LogRecorder::LogRecorder(ConsoleLog &log, QObject *parent) : Recording(parent)
{
    connect(&log, &ConsoleLog::appended, this, [this](const LogLine &line) {
        if (!isRecording())
            return;
        m_pendingBytes += appendRecord(pending(), line);
        ++m_pendingLines;
        added();
    });
}

LogRecorder::~LogRecorder()
{
    endWithTheProgram();
}

bool LogRecorder::start(const QString &path, QString *error)
{
    stop();
    auto writer = std::make_shared<Writer>(path, this, failureNotice());
    QString reason;
    if (!writer->open(&reason)) {
        if (error)
            *error = reason;
        return false;
    }
    RecordingWriter::startThread(writer);
    begin(std::move(writer), path);
    return true;
}

void LogRecorder::handOver(RecordingWriter &writer, std::string records)
{
    static_cast<Writer &>(writer).hand(std::move(records), std::exchange(m_pendingLines, 0),
                                       std::exchange(m_pendingBytes, 0));
}

void LogRecorder::forgetPending()
{
    m_pendingLines = 0;
    m_pendingBytes = 0;
}

QString LogRecorder::notWritten(const RecordingWriter &writer) const
{
    const Writer::Progress progress = static_cast<const Writer &>(writer).progress();
    return tr("%1 of its %2 lines (%3 bytes) were not written within %4 s; the file holds %5, "
              "and may end in part of the lines after it.")
        .arg(withDigitGroups(progress.linesHanded - progress.linesWritten), withDigitGroups(progress.linesHanded),
             withDigitGroups(qint64(progress.bytesUnwritten)), QString::number(endWaitMs / 1000),
             writtenUpTo(progress));
}

// The file takes lines more slowly than the log gets them.
QString LogRecorder::overflowed(const RecordingWriter &writer, double waitingMb, bool ended) const
{
    const Writer::Progress progress = static_cast<const Writer &>(writer).progress();
    QString reason =
        tr("the file takes lines more slowly than the log gets them, and %1 MB of lines were waiting for it. "
           "It holds %2")
            .arg(QString::number(waitingMb, 'f', 1), writtenUpTo(progress));
    return reason + (ended ? tr("; later lines are not in it.") : tr("; a write of later lines was still under way."));
}

QString LogRecorder::endName() const
{
    return QStringLiteral("recording to %1").arg(path());
}
