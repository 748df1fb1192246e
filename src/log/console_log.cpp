// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_log.h"

#include <QDateTime>
#include <QMetaMethod>

// Takes in text lines and frames, stamps them with the current time, and passes them all through
// append, which stores a line and then announces it. Edits, moves and clearing follow the same
// order: the store changes first and the signal comes after, so a directly connected slot already
// reads the new state. Keeping lines can be switched off while announcing goes on.
ConsoleLog::ConsoleLog(QString name, QObject *parent) : QObject(parent), m_name(std::move(name)) {}

void ConsoleLog::appendLine(const QString &line)
{
    const std::string utf8 = line.toStdString();
    LogLine appended;
    appended.text = line;
    appended.bytes = utf8;
    appended.timeMs = QDateTime::currentMSecsSinceEpoch();
    append(appended);
}

// Only the bytes are set, not the text; append lets frames through without the conversion it makes
// for text lines.
void ConsoleLog::appendFrame(LogLineKind kind, std::string_view bytes, const LineOrigin &origin, const QString &fault)
{
    LogLine appended;
    appended.kind = kind;
    appended.bytes = bytes;
    appended.timeMs = QDateTime::currentMSecsSinceEpoch();
    appended.origin = origin;
    appended.fault = fault;
    append(appended);
}

void ConsoleLog::append(const LogLine &line)
{
    if (!line.isFrame() && line.bytes.empty() && !line.text.isEmpty()) {
        // Given as a QString alone: every reader after this one takes bytes.
        const std::string utf8 = line.text.toStdString();
        LogLine withBytes = line;
        withBytes.bytes = utf8;
        // Goes one level deep at most: a text that isn't empty has UTF-8 bytes, so the second call
        // skips this branch. An empty text line never enters it and is kept as an empty line.
        append(withBytes);
        return;
    }
    if (m_keepsLines)
        m_store.append(line, 1);  // a view gives it its rows when it hears of it
    emit appended(line);
    // Looked up once for all logs. The check below saves rendering a line, frames included, when
    // nothing is connected to the text signal.
    static const QMetaMethod textSignal = QMetaMethod::fromSignal(&ConsoleLog::lineAppended);
    if (isSignalConnected(textSignal))
        emit lineAppended(line.rendered());
}

void ConsoleLog::replaceLines(qsizetype first, qsizetype count, const QStringList &texts, const std::vector<int> &rows)
{
    m_store.replace(first, count, texts, rows);
    emit linesReplaced();
}

void ConsoleLog::restoreLines(qsizetype first, qsizetype count, const std::vector<LogLine> &lines,
                              const std::vector<int> &rows)
{
    m_store.restore(first, count, lines, rows);
    emit linesReplaced();
}

void ConsoleLog::moveLastLineBefore(qsizetype line)
{
    m_store.moveLastBefore(line);
    emit lastLineMoved(line);
}

void ConsoleLog::clear()
{
    m_store.clear();
    emit cleared();
}

void ConsoleLog::stopKeepingLines()
{
    // The flag goes down before the signal, so a line appended by a slot of cleared() is no longer
    // kept.
    m_keepsLines = false;
    m_store.clear();
    emit cleared();
}
