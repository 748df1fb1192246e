#include "capture_menu.h"

#include "console_session.h"
#include "log_view.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

CaptureMenu::CaptureMenu(LogView &view, ConsoleSession &session, QWidget *dialogParent)
    : QObject(dialogParent), m_session(session), m_dialogParent(dialogParent)
{
    view.addContextMenuExtender([this](QMenu *menu) { addItem(menu); });
    connect(&session, &ConsoleSession::captureFailed, this, [this](const QString &error) {
        tell(tr("Capture stopped"), tr("Recording the capture to %1 stopped: %2").arg(m_session.capturePath(), error));
    });
}

void CaptureMenu::addItem(QMenu *menu)
{
    QAction *record = menu->addAction(tr("Record Capture..."));
    record->setCheckable(true);
    record->setChecked(m_session.isCapturing());
    connect(record, &QAction::toggled, this, &CaptureMenu::toggleCapture);
}

void CaptureMenu::toggleCapture(bool on)
{
    if (!on) {
        m_session.stopCapture();
        return;
    }
    const QString path = QFileDialog::getSaveFileName(m_dialogParent, tr("Record Capture"), QString(),
                                                      tr("Captures (*.pcap);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!m_session.startCapture(path, &error))
        tell(tr("Capture failed"), tr("Cannot record a capture to %1: %2").arg(path, error));
}

void CaptureMenu::tell(const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, m_dialogParent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
