// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_saver.h"

#include "console_log.h"
#include "line_text.h"

#include <algorithm>

namespace {
// A slice of a save: enough to be quick, small enough to keep the window
// answering between slices.
constexpr qsizetype linesPerSlice = 20000;
constexpr std::size_t bytesPerSlice = 4 << 20;
}  // namespace

LogSaver::LogSaver(const ConsoleLog &log, const QString &path, bool withTimes, QObject *parent)
    : QObject(parent), m_log(&log), m_path(path), m_withTimes(withTimes)
{
    connect(&log, &ConsoleLog::linesReplaced, this, [this] { m_logChanged = true; });
    connect(&log, &ConsoleLog::cleared, this, [this] { m_logChanged = true; });
    connect(&log, &ConsoleLog::lastLineMoved, this, &LogSaver::lineMovedIn);
}

// A line that came after the save began now stands at `line`: the lines the
// save still has to write from there on moved one down, and that one is
// not the save's.
void LogSaver::lineMovedIn(qsizetype line)
{
    const auto shift = [line](qsizetype &at) {
        if (at >= line)
            ++at;
    };
    if (m_lines) {
        std::ranges::for_each(*m_lines, shift);
        return;  // the chosen lines are named, so the new one is not among them
    }
    std::ranges::for_each(m_movedIn, shift);
    if (line >= m_total)
        return;  // after every line the save writes
    if (line < m_next) {
        ++m_next;  // the written part got longer; what is left moved with it
    } else {
        m_movedIn.push_back(line);
    }
    ++m_total;
}

void LogSaver::setLines(std::vector<qsizetype> lines)
{
    m_lines = std::move(lines);
}

void LogSaver::start()
{
    m_total = m_lines ? qsizetype(m_lines->size()) : m_log->store().size();
    if (!m_file.open(m_path, SystemFile::Mode::Replace)) {
        finish(m_file.error());
        return;
    }
    QMetaObject::invokeMethod(this, &LogSaver::writeSlice, Qt::QueuedConnection);
}

void LogSaver::cancel()
{
    finish({}, true);
}

void LogSaver::writeSlice()
{
    if (m_done)
        return;
    if (m_logChanged || !m_log) {
        finish(tr("The log was cleared or edited while it was being saved."));
        return;
    }
    const LogStore &store = m_log->store();
    std::string slice;
    const qsizetype end = std::min(m_total, m_next + linesPerSlice);
    for (; m_next < end && slice.size() < bytesPerSlice; ++m_next) {
        if (!m_lines && std::ranges::find(m_movedIn, m_next) != m_movedIn.end())
            continue;
        appendFileLine(slice, store.at(m_lines ? (*m_lines)[std::size_t(m_next)] : m_next),
                       m_withTimes ? &m_times : nullptr);
    }
    if (!m_file.write(slice)) {
        finish(m_file.error());
        return;
    }
    emit progress(m_next, m_total);
    if (m_next < m_total) {
        QMetaObject::invokeMethod(this, &LogSaver::writeSlice, Qt::QueuedConnection);
        return;
    }
    if (!m_file.commit()) {
        finish(m_file.error());
        return;
    }
    finish({});
}

void LogSaver::finish(const QString &error, bool cancelled)
{
    if (m_done)
        return;
    m_done = true;
    if (!error.isEmpty() || cancelled)
        m_file.discard();
    emit finished(error, cancelled);
}
