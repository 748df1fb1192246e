/*
 * Stamps each line or frame with the current time and passes it through one private append step,
 * which shows it in the view and then announces it to listeners.
 */
#include "console_log.h"

#include "log_view.h"

#include <QDateTime>
#include <QMetaMethod>

ConsoleLog::ConsoleLog(QString name, LogView *view, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_view(view)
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
        m_view->appendLine(line);
    emit appended(line);
    // Looked up once, then used to skip the cost of rendering while nobody listens for text.
    static const QMetaMethod textSignal = QMetaMethod::fromSignal(&ConsoleLog::lineAppended);
    if (isSignalConnected(textSignal))
        emit lineAppended(line.rendered());
}

void ConsoleLog::clear()
{
    m_view->clear();
    emit cleared();
}

// Empties the view without emitting cleared, so listeners keep what they have already received.
void ConsoleLog::stopKeepingLines()
{
    m_keepsLines = false;
    m_view->clear();
}
