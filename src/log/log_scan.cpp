// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_scan.h"

#include <QDeadlineTimer>
#include <QPointer>

#include <algorithm>

LogScan::LogScan(const LogStore &store, QObject *parent) : QObject(parent), m_store(&store)
{
    // A zero timer: each slice runs after the events that came during the last.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &LogScan::slice);
}

void LogScan::start(Test test)
{
    m_test = std::move(test);
    restart();
}

void LogScan::restart()
{
    ++m_generation;
    m_next = 0;
    m_scanning = active();
    if (m_scanning)
        m_timer.start();
    else
        m_timer.stop();
}

void LogScan::stop()
{
    m_test = nullptr;
    restart();
}

int LogScan::percent() const
{
    if (!m_scanning)
        return 100;
    const qsizetype total = m_store->size();
    return total == 0 ? 100 : int(qint64(m_next) * 100 / total);
}

void LogScan::lineAppended(qsizetype line)
{
    if (!active() || m_store->size() == 0 || (m_scanning && line >= m_next))
        return;  // the walk comes to it
    // Every line before the place was tested, and the one it came before
    // too if the walk had passed it.
    m_next = m_scanning ? m_next + 1 : m_store->size();
    if (const int hits = m_test(m_store->at(line)))
        emit found({Hit{line, hits}});
}

void moveLinesOn(std::deque<qsizetype> &lines, qsizetype line)
{
    for (auto at = std::lower_bound(lines.begin(), lines.end(), line); at != lines.end(); ++at)
        ++*at;
}

std::size_t insertInOrder(std::deque<qsizetype> &lines, qsizetype line)
{
    if (lines.empty() || lines.back() < line) {
        lines.push_back(line);
        return lines.size() - 1;
    }
    const auto at = std::lower_bound(lines.begin(), lines.end(), line);
    const auto index = std::size_t(at - lines.begin());
    lines.insert(at, line);
    return index;
}

void LogScan::slice()
{
    if (!m_scanning)
        return;
    const QDeadlineTimer deadline(sliceMs);
    std::vector<Hit> hits;
    // The clock is read every few lines, not every line: a line is quick.
    constexpr qsizetype linesPerCheck = 64;
    do {
        const qsizetype end = std::min(m_store->size(), m_next + linesPerCheck);
        for (; m_next < end; ++m_next) {
            if (const int count = m_test(m_store->at(m_next)))
                hits.push_back({m_next, count});
        }
    } while (m_next < m_store->size() && !deadline.hasExpired());
    const bool done = m_next >= m_store->size();
    m_scanning = !done;
    // A receiver may stop the walk or start it again, or delete it.
    QPointer<LogScan> alive(this);
    const quint64 generation = m_generation;
    const auto walkGoesOn = [&] { return alive && m_generation == generation; };
    if (!hits.empty())
        emit found(hits);
    if (!walkGoesOn())
        return;
    emit progress(percent());
    if (!walkGoesOn())
        return;
    if (done)
        emit finished();
    else
        m_timer.start();
}
