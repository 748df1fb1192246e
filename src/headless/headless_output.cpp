#include "headless_output.h"

#include "console_log.h"
#include "failure_text.h"
#include "termination_request.h"

#include <QDateTime>

#include <cerrno>
#include <cstdio>

namespace {
// Standard output is the process's own: once its reader has gone, nothing
// more is written to it.
bool standardOutputGone = false;

// Received bytes are written in large pieces (when the event loop is about
// to wait, at least every 20 ms, or per 64 KiB), so a stream of device bytes
// costs one write per many lines; every other line is written at once.
constexpr std::size_t flushThreshold = 1 << 16;
constexpr qint64 flushIntervalMs = 20;
}  // namespace

void HeadlessOutput::mirror(ConsoleLog &log)
{
    log.stopKeepingLines();
    QObject::connect(&log, &ConsoleLog::appended, [this, name = log.name().toStdString()](const LogLine &line) { write(line, name); });
}

void HeadlessOutput::write(const LogLine &line, const std::string &log)
{
    m_format->appendLogLine(m_buffer, line, log);
    const bool canWait = line.kind == LogLineKind::Received && m_buffer.size() < flushThreshold
                      && line.timeMs - m_flushedAtMs < flushIntervalMs;
    if (!canWait)
        flush();
}

void HeadlessOutput::writeList(const QStringList &entries, int count)
{
    m_format->appendList(m_buffer, entries, count, QDateTime::currentMSecsSinceEpoch());
    flush();
}

void HeadlessOutput::writeListening(int port)
{
    m_format->appendListening(m_buffer, port, QDateTime::currentMSecsSinceEpoch());
    flush();
}

void HeadlessOutput::writeError(const QString &message)
{
    flush();  // the lines before the failure come first
    const std::string line = m_format->errorLine(failureBoxText(message), QDateTime::currentMSecsSinceEpoch());
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void HeadlessOutput::flush()
{
    m_flushedAtMs = QDateTime::currentMSecsSinceEpoch();
    if (standardOutputGone) {
        m_buffer.clear();
        return;
    }
    errno = 0;
    bool written = m_buffer.empty() || std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) == m_buffer.size();
    m_buffer.clear();
    written = std::fflush(stdout) == 0 && written;
    if (!written && errno == EPIPE) {
        // The reader left (SIGPIPE is ignored): end as a termination signal
        // does, saying so once rather than at every write that follows.
        standardOutputGone = true;
        writeError(QStringLiteral("Standard output was closed by its reader: the console ends"));
        requestTermination();
    }
}
