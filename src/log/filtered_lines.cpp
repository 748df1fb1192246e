// SPDX-License-Identifier: GPL-3.0-or-later
#include "filtered_lines.h"

#include <algorithm>

// Keeps the store line numbers that pass a filter, fed by a scan whose hits are merged in order
// and announced with linesAdded. Changing the filter or restarting drops the numbers, and reset()
// tells a view to start over.
FilteredLines::FilteredLines(const LogStore &store, QObject *parent) : QObject(parent), m_scan(store)
{
    connect(&m_scan, &LogScan::found, this, [this](const std::vector<LogScan::Hit> &hits) {
        auto first = qsizetype(m_lines.size());
        // Hits can land among lines already shown, so the lowest index counts: with 4 and 9 shown,
        // a hit on 6 gives first = 1.
        for (const LogScan::Hit &hit : hits)
            first = std::min(first, qsizetype(insertInOrder(m_lines, hit.line)));
        emit linesAdded(first, qsizetype(hits.size()));
    });
    connect(&m_scan, &LogScan::progress, this, &FilteredLines::progress);
    connect(&m_scan, &LogScan::finished, this, &FilteredLines::finished);
}

void FilteredLines::setFilter(std::optional<LineFilter> filter)
{
    m_filter = std::move(filter);
    // Swapping with an empty deque gives the memory back, which clear() need not do.
    std::deque<qsizetype>().swap(m_lines);
    if (m_filter)
        m_scan.start([filter = *m_filter](const LogLine &line) { return filter.accepts(line) ? 1 : 0; });
    else
        m_scan.stop();
    emit reset();
}

void FilteredLines::lineAppended(qsizetype line)
{
    moveLinesOn(m_lines, line);
    m_scan.lineAppended(line);
}

void FilteredLines::restart()
{
    if (!m_filter)
        return;
    std::deque<qsizetype>().swap(m_lines);
    m_scan.restart();
    emit reset();
}

qsizetype FilteredLines::shownAtOrAfter(qsizetype storeLine) const
{
    // With 4, 9 and 12 shown, 10 gives index 2 and 13 gives 3.
    return qsizetype(std::lower_bound(m_lines.begin(), m_lines.end(), storeLine) - m_lines.begin());
}
