// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_title.h"

#include "console_session.h"

#include <QFileInfo>
#include <QWidget>

WindowTitle::WindowTitle(QWidget &window, ConsoleSession &session)
    : QObject(&window), m_window(window), m_session(session), m_base(window.windowTitle())
{
    connect(&session.events(), &SessionEvents::replyFaultsChanged, this, &WindowTitle::show);
    connect(&session.events(), &SessionEvents::captureChanged, this,
            [this](const SessionEvent::CaptureChanged &change) {
                m_capture = change.recording ? QFileInfo(change.path).fileName() : QString();
                show();
            });
}

void WindowTitle::show()
{
    QString title = m_base;
    if (const int faults = m_session.replyFaultCount(); faults > 0)
        title += QStringLiteral("[reply faults set: %1]").arg(faults);
    if (!m_capture.isEmpty())
        title += QStringLiteral("[capturing to %1]").arg(m_capture);
    m_window.setWindowTitle(title);
}
