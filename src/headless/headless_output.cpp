// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_output.h"

#include "console_log.h"
#include "digit_groups.h"
#include "failure_text.h"
#include "termination_request.h"

#include <QDateTime>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace {
// Lines are handed over in large pieces: when the event loop is about to
// wait, before a pause blocks it, at least every 20 ms, or per 64 KiB. A
// stream of device bytes, or ten thousand devices reporting, then costs
// one hand-over (and one wake of the writer thread) per many lines, not
// one a line; an idle console's lines go out at the end of the turn that
// made them.
constexpr std::size_t flushThreshold = 1 << 16;
constexpr qint64 flushIntervalMs = 20;
constexpr int drainCheckMs = 20;

// Both descriptors lead to the same file or pipe (2>&1).
bool sameFile(int first, int second)
{
#ifdef _WIN32
    // Windows numbers no files: the handles are asked whether they are one
    // (Windows 10 on; before it, they count as two).
    using Compare = BOOL(WINAPI *)(HANDLE, HANDLE);
    const auto compare = reinterpret_cast<Compare>(
        reinterpret_cast<void *>(::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
    // The runtime hands a descriptor's handle over as an integer.
    const auto handle = [](int fd) {
        return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
    };
    return compare && compare(handle(first), handle(second));
#else
    struct stat a {
    }, b{};
    return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
#endif
}

}  // namespace

HeadlessOutput::HeadlessOutput(OutputFormat::Kind format, QObject *parent)
    : QObject(parent),
      m_format(OutputFormat::make(format)),
      m_writer(std::make_shared<StandardOutputWriter>(
          this, [this](const RecordingWriter *writer, const QString &) { writerFailed(writer); })),
      m_errorsWithOutput(sameFile(STDOUT_FILENO, STDERR_FILENO))
{
    RecordingWriter::startThread(m_writer);
    m_drainCheck.setInterval(drainCheckMs);
    connect(&m_drainCheck, &QTimer::timeout, this, &HeadlessOutput::checkBacklog);
}

HeadlessOutput::~HeadlessOutput()
{
    finish();
}

void HeadlessOutput::mirror(ConsoleLog &log)
{
    log.stopKeepingLines();
    connect(&log, &ConsoleLog::appended, this,
            [this, name = log.name().toStdString()](const LogLine &line) { write(line, name); });
}

void HeadlessOutput::write(const LogLine &line, const std::string &log)
{
    m_format->appendLogLine(m_buffer, line, log);
    if (m_buffer.size() >= flushThreshold || line.timeMs - m_flushedAtMs >= flushIntervalMs)
        flush();
}

void HeadlessOutput::writeList(const ClientListing &list)
{
    m_format->appendList(m_buffer, list, QDateTime::currentMSecsSinceEpoch());
    flush();
}

void HeadlessOutput::writeListening(int port)
{
    m_format->appendListening(m_buffer, port, QDateTime::currentMSecsSinceEpoch());
    flush();
}

void HeadlessOutput::writeBuilt(const std::string &text)
{
    flush();
    if (m_deferred) {
        m_buffer += text;
        return;
    }
    if (m_gone || !m_writer || text.empty())
        return;
    m_writer->hand(StandardOutputWriter::Stream::Output, text);
    if (!m_holding && m_writer->backlog() >= backlogLimit)
        checkBacklog();
}

// Among the lines when both streams share a file, so it stands where it
// happened; straight to standard error otherwise, whatever the reader of
// standard output does.
void HeadlessOutput::writeError(const QString &message, const QString &kind)
{
    flush();  // the lines before the failure come first
    const std::string line = m_format->errorLine(failureBoxText(message), kind, QDateTime::currentMSecsSinceEpoch());
    if (m_errorsWithOutput && m_writer && !m_gone)
        m_writer->hand(StandardOutputWriter::Stream::Error, line);
    else
        writeDirect(line, STDERR_FILENO);
}

void HeadlessOutput::writeDirect(std::string_view text, int fd)
{
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        text.remove_prefix(std::size_t(wrote));
    }
}

void HeadlessOutput::deferHandOver(bool deferred)
{
    m_deferred = deferred;
    if (!deferred)
        flush();
}

void HeadlessOutput::flush()
{
    if (m_deferred)
        return;
    m_flushedAtMs = QDateTime::currentMSecsSinceEpoch();
    if (m_buffer.empty())
        return;
    if (m_gone || !m_writer) {
        m_buffer.clear();
        return;
    }
    m_writer->hand(StandardOutputWriter::Stream::Output, m_buffer);
    m_buffer.clear();
    if (!m_holding && m_writer->backlog() >= backlogLimit)
        checkBacklog();
}

// The reader fell behind by the bound: the devices wait until it has taken
// half, so what waits for it stays bounded and nothing is dropped.
void HeadlessOutput::checkBacklog()
{
    const std::size_t backlog = m_writer && !m_gone ? m_writer->backlog() : 0;
    const bool hold = m_holding ? backlog > backlogLimit / 2 : backlog >= backlogLimit;
    if (hold == m_holding)
        return;
    m_holding = hold;
    if (hold)
        m_drainCheck.start();
    else
        m_drainCheck.stop();
    if (m_holdDevices)
        m_holdDevices(hold);
    if (!hold)
        emit backlogDrained();
}

void HeadlessOutput::writerFailed(const RecordingWriter *writer)
{
    if (writer != m_writer.get() || m_gone)
        return;
    m_gone = true;
    checkBacklog();
    const int error = m_writer->progress().error;
    if (error == EPIPE) {
        // The reader left: end as a termination signal does, saying so once.
        writeError(QStringLiteral("Standard output was closed by its reader: the console ends"),
                   QStringLiteral("output"));
        requestTermination();
        return;
    }
    writeError(QStringLiteral("Standard output failed (%1): its lines are not written from now on")
                   .arg(QString::fromLocal8Bit(std::strerror(error))),
               QStringLiteral("output"));
}

void HeadlessOutput::finish()
{
    if (!m_writer)
        return;
    flush();
    m_drainCheck.stop();
    const std::shared_ptr<StandardOutputWriter> writer = std::move(m_writer);
    if (writer->end(true, std::chrono::milliseconds(endWaitMs)) || m_gone)
        return;
    const StandardOutputWriter::Progress progress = writer->progress();
    const QString untold = QStringLiteral(
                               "cardconsole: %1 lines (%2 bytes) of standard output were not written: its reader "
                               "did not take them within %3 s\n")
                               .arg(withDigitGroups(progress.linesHanded - progress.linesWritten),
                                    withDigitGroups(qint64(progress.bytesHanded - progress.bytesWritten)),
                                    QString::number(endWaitMs / 1000.0));
    writeDirect(untold.toStdString(), STDERR_FILENO);
}
