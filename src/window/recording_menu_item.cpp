// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording_menu_item.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

// Puts a checkable recording item into a menu and turns its toggles into starting or stopping
// through the callbacks in m_recording. Starting asks for a file first; a failed start and a
// recording that ends by itself are both reported in a modal warning box.
void showWarningBox(QWidget *parent, const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
    // Paths and error texts may hold characters that would otherwise be taken for rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

RecordingMenuItem::RecordingMenuItem(Texts texts, Recording recording, QWidget *dialogParent, QObject *owner)
    : QObject(owner), m_texts(std::move(texts)), m_recording(std::move(recording)), m_dialogParent(dialogParent)
{
}

void RecordingMenuItem::addTo(QMenu *menu)
{
    QAction *item = menu->addAction(m_texts.item);
    item->setCheckable(true);
    // Set before connecting: checking the item for a running recording would otherwise emit
    // toggled and open the file dialog.
    item->setChecked(m_recording.isRecording());
    connect(item, &QAction::toggled, this, &RecordingMenuItem::toggle);
}

void RecordingMenuItem::toggle(bool on)
{
    if (!on) {
        m_recording.stop();
        return;
    }
    QString title = m_texts.item;
    title.remove(QStringLiteral("..."));
    QString path = QFileDialog::getSaveFileName(m_dialogParent, title, QString(), m_texts.fileFilter, nullptr,
                                                m_texts.confirmOverwrite ? QFileDialog::Options()
                                                                         : QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    // Only the file name is searched for a dot, not its folders: with the suffix "txt", "run"
    // becomes "run.txt" and "run.bin" stays.
    if (!m_texts.defaultSuffix.isEmpty() && !QFileInfo(path).fileName().contains(u'.'))
        path += u'.' + m_texts.defaultSuffix;
    QString error;
    if (!m_recording.start(path, &error))
        showWarningBox(m_dialogParent, m_texts.cannotStartTitle, m_texts.cannotStart(path, error));
}

void RecordingMenuItem::stoppedOnItsOwn(const QString &reason)
{
    showWarningBox(m_dialogParent, m_texts.stoppedTitle, m_texts.stopped(m_recording.path(), reason));
}
