#include "console_log.h"

#include <QDateTime>
#include <QMetaMethod>

ConsoleLog::ConsoleLog(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
}

void ConsoleLog::appendLine(const QString &line)
{
    LogLine appended;
    appended.text = line;
    appended.timeMs = QDateTime::currentMSecsSinceEpoch();
    append(appended);
}

void ConsoleLog::appendFrame(LogLineKind kind, std::string_view bytes, const LineOrigin &origin)
{
    LogLine appended;
    appended.kind = kind;
    appended.bytes = bytes;
    appended.timeMs = QDateTime::currentMSecsSinceEpoch();
    appended.origin = origin;
    append(appended);
}

void ConsoleLog::append(const LogLine &line)
{
    if (m_keepsLines)
        m_store.append(line, 1);  // a view gives it its rows when it hears of it
    emit appended(line);
    static const QMetaMethod textSignal = QMetaMethod::fromSignal(&ConsoleLog::lineAppended);
    if (isSignalConnected(textSignal))
        emit lineAppended(line.rendered());
}

void ConsoleLog::replaceLines(qsizetype first, qsizetype count, const QStringList &texts, const std::vector<int> &rows)
{
    m_store.replace(first, count, texts, rows);
    emit linesReplaced();
}

void ConsoleLog::clear()
{
    m_store.clear();
    emit cleared();
}

void ConsoleLog::stopKeepingLines()
{
    m_keepsLines = false;
    m_store.clear();
    emit cleared();
}
