// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture_menu.h"

#include "console_session.h"
#include "log_view.h"
#include "recording_menu_item.h"
#include "session_texts.h"

CaptureMenu::CaptureMenu(LogView &view, ConsoleSession &session, QWidget *dialogParent) : QObject(dialogParent)
{
    RecordingMenuItem::Texts texts;
    texts.item = tr("Record Capture...");
    texts.fileFilter = tr("Captures (*.pcap);;All files (*)");
    texts.defaultSuffix = QStringLiteral("pcap");
    texts.cannotStartTitle = tr("Capture failed");
    texts.cannotStart = SessionTexts::cannotRecordCapture;
    texts.stoppedTitle = tr("Capture stopped");
    texts.stopped = SessionTexts::captureStopped;
    m_item = new RecordingMenuItem(
        texts,
        {[&session](const QString &path, QString *error) { return session.startCapture(path, error); },
         [&session] { session.stopCapture(); }, [&session] { return session.isCapturing(); },
         [&session] { return session.capturePath(); }},
        dialogParent, this);
    view.addContextMenuExtender(LogView::MenuPart::File, [this](QMenu *menu, qsizetype) { m_item->addTo(menu); });
    connect(&session.events(), &SessionEvents::captureFailed, m_item,
            [item = m_item](const SessionEvent::CaptureFailed &failed) { item->stoppedOnItsOwn(failed.error); });
}

void CaptureMenu::addItem(QMenu *menu)
{
    m_item->addTo(menu);
}
