// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a log a filter lets through, found by a LogScan in slices and
// kept as the store's line numbers in order, growing as the walk goes on and
// as lines are appended, so that a view can show them while the walk is
// still running. They are kept in a deque: growing never moves the millions
// already found in one go, which would hold the window.

#include "line_filter.h"
#include "log_scan.h"

#include <QObject>

#include <deque>
#include <optional>

class FilteredLines : public QObject {
    Q_OBJECT
public:
    explicit FilteredLines(const LogStore &store, QObject *parent = nullptr);

    // Another filter, or none: every line shown again.
    void setFilter(std::optional<LineFilter> filter);
    const std::optional<LineFilter> &filter() const { return m_filter; }
    bool active() const { return m_filter.has_value(); }
    bool scanning() const { return m_scan.scanning(); }
    int percent() const { return m_scan.percent(); }

    // The store's lines shown, in order.
    const std::deque<qsizetype> &lines() const { return m_lines; }
    // The first shown line at or after a store line (lines().size() if none).
    qsizetype shownAtOrAfter(qsizetype storeLine) const;

    // A new line is kept at `line` (LogScan::lineAppended).
    void lineAppended(qsizetype line);
    // The log was cleared or edited: every line is looked at again.
    void restart();

signals:
    // `count` shown lines are new, the first of them at `first`: lines the
    // walk found, or new lines of the log. Those shown after them, if any,
    // moved on.
    void linesAdded(qsizetype first, qsizetype count);
    // The shown lines were dropped: another filter, or the log changed.
    void reset();
    void progress(int percent);
    void finished();

private:
    LogScan m_scan;
    std::optional<LineFilter> m_filter;
    std::deque<qsizetype> m_lines;
};
