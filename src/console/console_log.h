#pragma once

#include "log_line.h"

#include <QObject>
#include <QString>

class LogView;

// One of the console's two on-screen logs. Handlers only append lines and
// clear; the widget behind it, and anything that mirrors the lines (the
// headless console's standard output), hang off this one interface.
class ConsoleLog : public QObject {
    Q_OBJECT
public:
    ConsoleLog(QString name, LogView *view, QObject *parent = nullptr);

    LogView &view() const { return *m_view; }

    const QString &name() const { return m_name; }

    // The line goes to the end, whatever the operator is doing in the log,
    // and the view scrolls to it.
    void appendLine(const QString &line);
    // A frame received from or sent to a connection, kept as its bytes.
    void appendFrame(LogLineKind kind, std::string_view bytes, const LineOrigin &origin);
    void clear();

    // Lines are only announced from now on, not kept: for a console whose
    // window nobody sees, which would otherwise grow without bound.
    void stopKeepingLines();

signals:
    // Every appended line, as it was appended.
    void appended(const LogLine &line);
    // The same line as text; rendered only while something listens.
    void lineAppended(const QString &line);
    void cleared();

private:
    void append(const LogLine &line);

    QString m_name;
    LogView *m_view;
    bool m_keepsLines = true;
};
