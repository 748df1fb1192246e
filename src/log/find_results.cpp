// SPDX-License-Identifier: GPL-3.0-or-later
#include "find_results.h"

#include <algorithm>

// Finds the lines that match a query, optionally only among those a filter accepts, and steps
// through their matches with wrap-around. The scan delivers a match count per line, kept as two
// deques with equal indexes: the line numbers, and the number of matches before each line. The
// positions inside a line aren't kept but worked out again from the store when next or previous
// needs them.
FindResults::FindResults(const LogStore &store, QObject *parent) : QObject(parent), m_store(&store), m_scan(store)
{
    connect(&m_scan, &LogScan::found, this, [this](const std::vector<LogScan::Hit> &hits) {
        for (const LogScan::Hit &hit : hits) {
            const std::size_t index = insertInOrder(m_lines, hit.line);
            // A line put in before others takes over the count of the one it pushes on; at the
            // end, everything found so far lies before it.
            const qint64 before = index < m_countBefore.size() ? m_countBefore[index] : m_count;
            m_countBefore.insert(m_countBefore.begin() + std::ptrdiff_t(index), before);
            for (std::size_t after = index + 1; after < m_countBefore.size(); ++after)
                m_countBefore[after] += hit.hits;
            m_count += hit.hits;
        }
        emit changed();
    });
    connect(&m_scan, &LogScan::progress, this, &FindResults::progress);
    connect(&m_scan, &LogScan::finished, this, &FindResults::finished);
}

void FindResults::setQuery(const LineQuery &query, std::optional<LineFilter> within)
{
    m_query = query;
    m_within = std::move(within);
    if (!active()) {
        m_scan.stop();
        restart();
        return;
    }
    // Query and filter are captured as copies, so the scan doesn't depend on members that a later
    // setQuery replaces.
    m_scan.start([query = m_query, within = m_within](const LogLine &line) {
        if (within && !within->accepts(line))
            return 0;
        return int(matchSpans(query, line).size());
    });
    restart();
}

void FindResults::lineAppended(qsizetype line)
{
    moveLinesOn(m_lines, line);
    m_scan.lineAppended(line);
}

void FindResults::restart()
{
    std::deque<qsizetype>().swap(m_lines);
    std::deque<qint64>().swap(m_countBefore);
    m_count = 0;
    if (active())
        m_scan.restart();
    emit changed();
}

std::vector<TextSpan> FindResults::spansOf(qsizetype line) const
{
    return matchSpans(m_query, m_store->at(line));
}

// The index must be within m_lines. The match number starts at 1 and counts the matches found so
// far, so it can still grow while the scan runs.
std::optional<FindResults::Match> FindResults::matchAt(std::size_t index, bool last) const
{
    const qsizetype line = m_lines[index];
    const std::vector<TextSpan> spans = spansOf(line);
    if (spans.empty())
        return std::nullopt;  // the line changed under a walk not yet restarted
    const std::size_t which = last ? spans.size() - 1 : 0;
    return Match{line, spans[which], m_countBefore[index] + qint64(which) + 1};
}

std::optional<FindResults::Match> FindResults::next(qsizetype line, qsizetype column) const
{
    if (m_lines.empty())
        return std::nullopt;
    auto at = std::lower_bound(m_lines.begin(), m_lines.end(), line);
    if (at != m_lines.end() && *at == line) {
        const std::vector<TextSpan> spans = spansOf(line);
        const std::size_t index = std::size_t(at - m_lines.begin());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            // A match starting exactly at the column counts here, but not in previous, so a caller
            // stepping forward must pass a column beyond the current match's start.
            if (spans[i].start >= column)
                return Match{line, spans[i], m_countBefore[index] + qint64(i) + 1};
        }
        ++at;
    }
    // Past the last line it wraps to the first; with a single matching line that is the same line
    // again.
    return matchAt(at == m_lines.end() ? 0 : std::size_t(at - m_lines.begin()), false);
}

std::optional<FindResults::Match> FindResults::previous(qsizetype line, qsizetype column) const
{
    if (m_lines.empty())
        return std::nullopt;
    auto at = std::lower_bound(m_lines.begin(), m_lines.end(), line);
    if (at != m_lines.end() && *at == line) {
        const std::vector<TextSpan> spans = spansOf(line);
        const std::size_t index = std::size_t(at - m_lines.begin());
        // Walks backwards without letting the unsigned index fall below zero: the test comes
        // before the decrement.
        for (std::size_t i = spans.size(); i-- > 0;) {
            if (spans[i].start < column)
                return Match{line, spans[i], m_countBefore[index] + qint64(i) + 1};
        }
    }
    // Both a listed line with nothing before the column and an unlisted line lead to the entry
    // before `at`, or to the last one from the top.
    return matchAt(at == m_lines.begin() ? m_lines.size() - 1 : std::size_t(at - m_lines.begin()) - 1, true);
}
