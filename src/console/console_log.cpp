#include "console_log.h"

#include <QPlainTextEdit>
#include <QScrollBar>

ConsoleLog::ConsoleLog(QString name, QPlainTextEdit *view, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_view(view)
{
}

void ConsoleLog::appendLine(const QString &line)
{
    if (m_keepsLines) {
        m_view->appendPlainText(line);
        QScrollBar *scrollBar = m_view->verticalScrollBar();
        scrollBar->setValue(scrollBar->maximum());
    }
    emit lineAppended(line);
}

void ConsoleLog::clear()
{
    m_view->clear();
    emit cleared();
}

void ConsoleLog::stopKeepingLines()
{
    m_keepsLines = false;
    m_view->clear();
}
