// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_title.h"

#include "Unit1.h"
#include "console_session.h"
#include "ipv4_text.h"

#include <QFileInfo>

WindowTitle::WindowTitle(TForm1 &window, ConsoleSession &session)
    : QObject(&window), m_window(window), m_session(session), m_design(window.windowTitle())
{
    connect(&session.events(), &SessionEvents::replyFaultsChanged, this, &WindowTitle::show);
    connect(&session.events(), &SessionEvents::captureChanged, this,
            [this](const SessionEvent::CaptureChanged &change) {
                m_capture = change.recording ? QFileInfo(change.path).fileName() : QString();
                show();
            });
    // Captions retranslated put the design's title back.
    connect(&window, &TForm1::retranslated, this, &WindowTitle::show);
    show();
}

// Where the console listens and whom it takes, when the command line
// narrowed them: a device refused for it is easily told from a fault;
// pacing per device, so its timing is not taken for the console's own.
QString WindowTitle::startAnnotations() const
{
    const SessionOptions &options = m_session.options();
    QString annotations;
    if (options.pacing == SendPacing::Device)
        annotations += tr("[pacing per device]");
    if (options.bindAddress)
        annotations += tr("[listening on %1]").arg(dottedDecimal(*options.bindAddress));
    if (!options.allowedNetworks.isEmpty()) {
        QStringList networks;
        for (const IPv4Network &network : options.allowedNetworks)
            networks << network.text();
        annotations += tr("[allowing %1]").arg(networks.join(QStringLiteral(", ")));
    }
    return annotations;
}

void WindowTitle::show()
{
    QString title = m_design + startAnnotations();
    if (const int faults = m_session.replyFaultCount(); faults > 0)
        title += tr("[reply faults set: %1]").arg(faults);
    if (!m_capture.isEmpty())
        title += tr("[capturing to %1]").arg(m_capture);
    m_window.setWindowTitle(title);
}
