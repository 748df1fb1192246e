// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's title: the one it has when this is made (the design's, and
// what the command line narrowed), then what the operator has set going:
// "[reply faults set: N]" while any fault is set, "[capturing to FILE]"
// while a capture runs.

#include <QObject>
#include <QString>

class ConsoleSession;
class QWidget;

class WindowTitle : public QObject {
    Q_OBJECT
public:
    WindowTitle(QWidget &window, ConsoleSession &session);

private:
    void show();

    QWidget &m_window;
    ConsoleSession &m_session;
    QString m_base;
    QString m_capture;  // the file a capture runs to; empty while none does
};
