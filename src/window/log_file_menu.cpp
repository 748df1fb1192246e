// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_file_menu.h"

#include "log_saver.h"
#include "log_view.h"
#include "recording_menu_item.h"

#include <QFileDialog>
#include <QMenu>
#include <QProgressDialog>

// Offers a log view's save and record entries and runs the dialogs behind them. The constructor
// ties one recorder to one menu item through callbacks and registers addItems() with the view;
// addItems() then fills the menu it is handed with fresh save actions and that same record item.
// Saving takes its own path: saveAs() asks for a file, then links a new saver and a new progress
// dialog by signals, and the finished handler disposes of both and reports an error.
LogFileMenu::LogFileMenu(LogView &view, QWidget *dialogParent)
    : QObject(dialogParent), m_view(view), m_dialogParent(dialogParent), m_recorder(view.log())
{
    RecordingMenuItem::Texts texts;
    texts.item = tr("Record to File...");
    texts.fileFilter = tr("Text files (*.txt);;All files (*)");
    // A recording may go on in a file that is there: it is appended to.
    texts.confirmOverwrite = false;
    texts.cannotStartTitle = tr("Recording failed");
    // One arg() call fills both places, so a path that itself contains %2 does not get the reason
    // put into it.
    texts.cannotStart = [](const QString &path, const QString &reason) {
        return tr("Cannot record to %1: %2").arg(path, reason);
    };
    texts.stoppedTitle = tr("Recording stopped");
    texts.stopped = [](const QString &path, const QString &reason) {
        return tr("Recording to %1 stopped: %2").arg(path, reason);
    };
    m_record = new RecordingMenuItem(
        texts,
        {[this](const QString &path, QString *error) { return m_recorder.start(path, error); },
         [this] { m_recorder.stop(); }, [this] { return m_recorder.isRecording(); },
         [this] { return m_recorder.path(); }},
        dialogParent, this);
    view.addContextMenuExtender(LogView::MenuPart::File, [this](QMenu *menu, qsizetype) { addItems(menu); });
    connect(&m_recorder, &LogRecorder::failed, m_record, &RecordingMenuItem::stoppedOnItsOwn);
}

void LogFileMenu::addItems(QMenu *menu)
{
    menu->addAction(tr("Save As..."), this, [this] { saveAs(false); });
    menu->addAction(tr("Save As with Times..."), this, [this] { saveAs(true); });
    // Saving stays whole unless the operator asks for the filter's lines.
    QAction *shown = menu->addAction(tr("Save Shown Lines..."), this, [this] { saveAs(false, true); });
    shown->setEnabled(m_view.isFiltered());
    m_record->addTo(menu);
}

void LogFileMenu::saveAs(bool withTimes, bool shownOnly)
{
    const QString title = shownOnly ? tr("Save Shown Lines") : withTimes ? tr("Save As with Times") : tr("Save As");
    const QString path = QFileDialog::getSaveFileName(m_dialogParent, title, QString(),
                                                      tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    auto *saver = new LogSaver(m_view.log(), path, withTimes, this);
    if (shownOnly)
        saver->setLines(m_view.shownLines());
    auto *dialog = new QProgressDialog(tr("Saving %1").arg(path), tr("Cancel"), 0, 100, m_dialogParent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(300);
    // On reaching 100 the dialog would by default reset and hide itself; here the finished handler
    // decides when it goes.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    connect(dialog, &QProgressDialog::canceled, saver, &LogSaver::cancel);
    connect(saver, &LogSaver::progress, dialog, [dialog](qsizetype written, qsizetype total) {
        // The division truncates, so 100 shows only once written reaches total: 999 of 1000 gives
        // 99. A total of zero counts as done, which also avoids dividing by it.
        dialog->setValue(total > 0 ? int(written * 100 / total) : 100);
    });
    connect(saver, &LogSaver::finished, this, [this, saver, dialog, path](const QString &error, bool) {
        // Hidden now, with its timer to show itself stopped: deleteLater()
        // alone would let it pop up over the failure box, whose own event
        // loop does not delete it.
        dialog->cancel();
        dialog->deleteLater();
        // Deferred, as the saver may still be emitting the signal that led here.
        saver->deleteLater();
        if (!error.isEmpty())
            showWarningBox(m_dialogParent, tr("Save failed"),
                           tr("The log could not be saved to %1: %2").arg(path, error));
    });
    // Started last, with every connection made, so that no progress or finish is missed.
    saver->start();
}
