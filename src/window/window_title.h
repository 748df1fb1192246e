// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's title: the design's, then what the command line narrowed
// ("[pacing per device]", "[listening on ADDRESS]", "[allowing NETWORKS]"),
// then what the operator has set going: "[reply faults set: N]" while any
// fault is set, "[capturing to FILE]" while a capture runs; each in the
// language installed, made again when it changes.

#include <QObject>
#include <QString>

class ConsoleSession;
class TForm1;

class WindowTitle : public QObject {
    Q_OBJECT
public:
    WindowTitle(TForm1 &window, ConsoleSession &session);

private:
    void show();
    QString startAnnotations() const;

    TForm1 &m_window;
    ConsoleSession &m_session;
    QString m_design;
    QString m_capture;  // the file a capture runs to; empty while none does
};
