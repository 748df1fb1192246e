// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording.h"

#include <chrono>
#include <cstdio>

namespace {
constexpr int flushIntervalMs = 1000;
// Handed over in pieces of a fixed size under a stream, so the busy path
// never grows (and faults in) a large buffer.
constexpr std::size_t handOverBytes = 256 << 10;
constexpr std::size_t pieceCapacity = handOverBytes + (4 << 10);
}  // namespace

Recording::Recording(QObject *parent) : QObject(parent)
{
    m_flushTimer.setInterval(flushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &Recording::flush);
}

Recording::~Recording() = default;

void Recording::endWithTheProgram()
{
    end(Ending::ProgramEnd);
}

RecordingWriter::FailureNotice Recording::failureNotice()
{
    return [this](const RecordingWriter *writer, const QString &error) { writerFailed(writer, error); };
}

void Recording::begin(std::shared_ptr<RecordingWriter> writer, const QString &path)
{
    m_writer = std::move(writer);
    m_path = path;
    m_pending.reserve(pieceCapacity);
    m_flushTimer.start();
}

void Recording::stop()
{
    end(Ending::Stopped);
}

void Recording::added()
{
    if (m_pending.size() >= handOverBytes)
        flush();
}

void Recording::flush()
{
    if (!m_writer || m_pending.empty())
        return;
    if (m_writer->backlog() + m_pending.size() > backlogLimit)
        stopOverflowing();
    else
        handPending();
}

void Recording::handPending()
{
    if (m_pending.empty())
        return;
    handOver(*m_writer, std::exchange(m_pending, m_writer->spareBuffer(pieceCapacity)));
}

void Recording::end(Ending ending)
{
    if (!m_writer)
        return;
    // The last records go over whatever waits: the wait below bounds them.
    handPending();
    m_flushTimer.stop();
    const std::shared_ptr<RecordingWriter> writer = std::move(m_writer);
    if (writer->end(true, std::chrono::milliseconds(endWaitMs)))
        return;
    const QString untold = notWritten(*writer);
    if (ending == Ending::Stopped) {
        tellLater(untold);
        return;
    }
    const QByteArray line = (QStringLiteral("cardconsole: %1: ").arg(endName()) + untold + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

// The file takes records more slowly than they come: rather than hold ever
// more of them, the recording stops with what the file holds.
void Recording::stopOverflowing()
{
    const std::size_t waiting = m_writer->backlog() + m_pending.size();
    m_pending.clear();
    forgetPending();
    m_flushTimer.stop();
    const std::shared_ptr<RecordingWriter> writer = std::move(m_writer);
    const bool ended = writer->end(false, std::chrono::milliseconds(endWaitMs));
    tellLater(overflowed(*writer, double(waiting) / (1 << 20), ended));
}

void Recording::writerFailed(const RecordingWriter *writer, const QString &error)
{
    if (writer != m_writer.get())
        return;  // a writer already let go
    m_pending.clear();
    forgetPending();
    stop();
    emit failed(error);
}

// Told from the event loop: the recording may end deep in a handler, where a
// message box must not open.
void Recording::tellLater(const QString &error)
{
    QMetaObject::invokeMethod(
        this, [this, error] { emit failed(error); }, Qt::QueuedConnection);
}
