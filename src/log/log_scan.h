// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A walk over a log's lines on the event loop, in slices of a few
// milliseconds, so that a search or a filter over a log of any size never
// holds the window: each slice tests lines until its time is up, reports the
// lines that passed, and lets pending events run before the next one. The
// walk reaches lines appended meanwhile; once it has caught up, the owner
// hands it each new line as it comes (lineAppended), so results stay whole
// during a stream. Clearing or editing the log is the owner's to notice: it
// starts the walk again.

#include "log_store.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class LogScan : public QObject {
    Q_OBJECT
public:
    // How many hits a line holds; 0 leaves it out.
    using Test = std::function<int(const LogLine &)>;
    struct Hit {
        qsizetype line;
        int hits;
    };

    explicit LogScan(const LogStore &store, QObject *parent = nullptr);

    // Walks from the first line with a new test; any walk in progress ends.
    void start(Test test);
    // Walks again from the first line with the same test: the lines changed.
    void restart();
    // No test, no walk, nothing reported.
    void stop();

    bool active() const { return bool(m_test); }
    // Still walking lines that were there before it caught up.
    bool scanning() const { return m_scanning; }
    // How far the walk has come, 0 to 100.
    int percent() const;

    // A new line is kept at `line`: the store's last, or the one before it.
    // Tested now if the walk has caught up or passed that place; found
    // then reports it, and its owner puts it in order (insertInOrder).
    void lineAppended(qsizetype line);

    // How long a slice tests lines before it lets events run.
    static constexpr int sliceMs = 4;

signals:
    // The lines of one slice (or one appended line) that passed, in order.
    void found(const std::vector<LogScan::Hit> &hits);
    void progress(int percent);
    // The walk caught up with the log.
    void finished();

private:
    void slice();

    const LogStore *m_store;
    Test m_test;
    qsizetype m_next = 0;
    bool m_scanning = false;
    quint64 m_generation = 0;
    QTimer m_timer;
};

// The store's lines a scan's owner keeps, in order: those at or after `line`
// are one further on, since a line went in before them.
void moveLinesOn(std::deque<qsizetype> &lines, qsizetype line);
// Puts a found line where it belongs among them; its index there.
std::size_t insertInOrder(std::deque<qsizetype> &lines, qsizetype line);
