// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "log_line.h"
#include "log_store.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

// One of the console's two logs: the lines the handlers append, kept in a
// LogStore, and the signals every reader of the log hangs off (a view on
// screen, a recorder, the headless console's standard output). Knows no
// widget: a view observes it as a text view observes its document.
class ConsoleLog : public QObject {
    Q_OBJECT
public:
    explicit ConsoleLog(QString name, QObject *parent = nullptr);

    const QString &name() const { return m_name; }

    // The line goes to the end, whatever the operator is doing in the log.
    void appendLine(const QString &line);
    // A frame received from or sent to a connection, kept as its bytes.
    void appendFrame(LogLineKind kind, std::string_view bytes, const LineOrigin &origin, const QString &fault = {});
    void append(const LogLine &line);
    void clear();

    // The kept lines. A view keeps its row counts in them (setRowsAt);
    // nothing else about them changes but through this log.
    const LogStore &store() const { return m_store; }
    LogStore &store() { return m_store; }
    // An operator's edit of kept lines (see LogStore::replace).
    void replaceLines(qsizetype first, qsizetype count, const QStringList &texts, const std::vector<int> &rows);
    // Kept lines put back as they were (an operator's edit undone; see
    // LogStore::restore).
    void restoreLines(qsizetype first, qsizetype count, const std::vector<LogLine> &lines,
                      const std::vector<int> &rows);

    // The line just appended goes in before `line` instead of at the end (a
    // view keeps the note an operator is typing at the end below the lines
    // that come); readers walking the lines hear of it (lastLineMoved).
    void moveLastLineBefore(qsizetype line);

    // Lines are only announced from now on, not kept: for a console whose
    // window nobody sees, which would otherwise grow without bound.
    void stopKeepingLines();

signals:
    // Every appended line, as it was appended, after it was kept; a text
    // line carries its UTF-8 bytes.
    void appended(const LogLine &line);
    // The same line as text; rendered only while something listens.
    void lineAppended(const QString &line);
    // Kept lines changed: an operator's edit.
    void linesReplaced();
    // The last kept line now stands at `line`, the lines from there on one
    // further down.
    void lastLineMoved(qsizetype line);
    // Every kept line went away: CLEAR.
    void cleared();

private:
    QString m_name;
    LogStore m_store;
    bool m_keepsLines = true;
};
