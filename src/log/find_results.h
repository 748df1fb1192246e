// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a query matches in a log: the lines holding matches, found by a
// LogScan in slices, with the matches counted before each, so that "3 of 127"
// and the next or previous match from the caret cost a binary search and one
// line's match, whatever the log's size. Only the lines are kept; a line's
// matches are worked out again when asked for (line_match.h). Both lists
// are deques: growing never moves the millions already found in one go,
// which would hold the window.

#include "line_filter.h"
#include "line_match.h"
#include "log_scan.h"

#include <QObject>

#include <deque>
#include <optional>
#include <vector>

class FindResults : public QObject {
    Q_OBJECT
public:
    explicit FindResults(const LogStore &store, QObject *parent = nullptr);

    // Looks for a query, among the lines a filter lets through if one is on;
    // an empty query looks for nothing.
    void setQuery(const LineQuery &query, std::optional<LineFilter> within = std::nullopt);
    const LineQuery &query() const { return m_query; }
    bool active() const { return !m_query.isEmpty(); }
    bool scanning() const { return m_scan.scanning(); }
    int percent() const { return m_scan.percent(); }

    // Matches found so far.
    qint64 count() const { return m_count; }
    // The store's lines holding them, in order.
    const std::deque<qsizetype> &lines() const { return m_lines; }

    struct Match {
        qsizetype line = -1;
        TextSpan span;
        qint64 ordinal = 0;  // from 1
    };
    // The first match starting at or after a place in the store's lines, or
    // the first of all after the last; none when nothing matched.
    std::optional<Match> next(qsizetype line, qsizetype column) const;
    // The last match starting before a place, or the last of all before the first.
    std::optional<Match> previous(qsizetype line, qsizetype column) const;

    // A new line is kept at `line` (LogScan::lineAppended).
    void lineAppended(qsizetype line);
    // The log was cleared or edited: every line is looked at again.
    void restart();

signals:
    // The matches found so far changed.
    void changed();
    void progress(int percent);
    void finished();

private:
    std::optional<Match> matchAt(std::size_t index, bool last) const;
    std::vector<TextSpan> spansOf(qsizetype line) const;

    const LogStore *m_store;
    LogScan m_scan;
    LineQuery m_query;
    std::optional<LineFilter> m_within;
    std::deque<qsizetype> m_lines;
    std::deque<qint64> m_countBefore;  // matches on the lines before each of m_lines
    qint64 m_count = 0;
};
