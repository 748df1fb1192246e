#include "log_files.h"

#include "console_log.h"
#include "line_details.h"
#include "log_view.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>

namespace {
// A slice of a save: enough to be quick, small enough to keep the window
// answering between slices.
constexpr qsizetype linesPerSlice = 20000;
constexpr qsizetype bytesPerSlice = 4 << 20;
constexpr int recordFlushIntervalMs = 1000;
}  // namespace

QByteArray savedLine(const LogStore::Line &line, bool withTimes)
{
    QByteArray saved;
    if (withTimes) {
        if (!line.typed)
            saved += lineTime(line.timeMs).toUtf8();
        saved += '\t';
    }
    saved += line.text().toUtf8();
    saved += '\n';
    return saved;
}

// --- saving -------------------------------------------------------------------

LogSaver::LogSaver(LogView &view, const QString &path, bool withTimes, QObject *parent)
    : QObject(parent), m_view(&view), m_file(path), m_withTimes(withTimes)
{
    connect(&view, &LogView::contentReplaced, this, [this] { m_logChanged = true; });
}

void LogSaver::start()
{
    m_total = m_view->store().size();
    if (!m_file.open(QIODevice::WriteOnly)) {
        finish(m_file.errorString());
        return;
    }
    QMetaObject::invokeMethod(this, &LogSaver::writeSlice, Qt::QueuedConnection);
}

void LogSaver::cancel()
{
    finish({}, true);
}

void LogSaver::writeSlice()
{
    if (m_done)
        return;
    if (m_logChanged || !m_view) {
        finish(tr("The log was cleared or edited while it was being saved."));
        return;
    }
    const LogStore &store = m_view->store();
    QByteArray slice;
    const qsizetype end = std::min(m_total, m_next + linesPerSlice);
    for (; m_next < end && slice.size() < bytesPerSlice; ++m_next)
        slice += savedLine(store.at(m_next), m_withTimes);
    if (m_file.write(slice) != slice.size()) {
        finish(m_file.errorString());
        return;
    }
    emit progress(m_next, m_total);
    if (m_next < m_total) {
        QMetaObject::invokeMethod(this, &LogSaver::writeSlice, Qt::QueuedConnection);
        return;
    }
    if (!m_file.commit()) {
        finish(m_file.errorString());
        return;
    }
    finish({});
}

void LogSaver::finish(const QString &error, bool cancelled)
{
    if (m_done)
        return;
    m_done = true;
    if (!error.isEmpty() || cancelled)
        m_file.cancelWriting();
    if (m_file.isOpen() && (!error.isEmpty() || cancelled))
        m_file.commit();  // with writing cancelled, this removes the temporary file
    emit finished(error, cancelled);
}

// --- recording ------------------------------------------------------------------

LogRecorder::LogRecorder(ConsoleLog &log, QObject *parent) : QObject(parent)
{
    m_flushTimer.setInterval(recordFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &LogRecorder::flush);
    connect(&log, &ConsoleLog::appended, this, [this](const LogLine &line) {
        if (!isRecording())
            return;
        m_buffer += lineTime(line.timeMs).toUtf8();
        m_buffer += '\t';
        m_buffer += line.rendered().toUtf8();
        m_buffer += '\n';
    });
}

LogRecorder::~LogRecorder()
{
    stop();
}

bool LogRecorder::start(const QString &path, QString *error)
{
    stop();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    m_flushTimer.start();
    return true;
}

void LogRecorder::stop()
{
    if (!isRecording())
        return;
    flush();
    m_flushTimer.stop();
    m_file.close();
}

void LogRecorder::flush()
{
    if (!isRecording() || m_buffer.isEmpty())
        return;
    const bool written = m_file.write(m_buffer) == m_buffer.size() && m_file.flush();
    m_buffer.clear();
    if (!written) {
        const QString error = m_file.errorString();
        m_flushTimer.stop();
        m_file.close();
        emit failed(error);
    }
}

// --- the menu -------------------------------------------------------------------

LogFileMenu::LogFileMenu(ConsoleLog &log, QWidget *dialogParent)
    : QObject(dialogParent), m_log(log), m_dialogParent(dialogParent), m_recorder(log)
{
    log.view().setContextMenuExtender([this](QMenu *menu) { addItems(menu); });
    connect(&m_recorder, &LogRecorder::failed, this, [this](const QString &error) {
        tell(tr("Recording stopped"), tr("Recording to %1 stopped: %2").arg(m_recorder.path(), error));
    });
}

void LogFileMenu::addItems(QMenu *menu)
{
    menu->addAction(tr("Save As..."), this, [this] { saveAs(false); });
    menu->addAction(tr("Save As with Times..."), this, [this] { saveAs(true); });
    QAction *record = menu->addAction(tr("Record to File..."));
    record->setCheckable(true);
    record->setChecked(m_recorder.isRecording());
    connect(record, &QAction::toggled, this, &LogFileMenu::toggleRecording);
}

void LogFileMenu::saveAs(bool withTimes)
{
    const QString path = QFileDialog::getSaveFileName(m_dialogParent, withTimes ? tr("Save As with Times") : tr("Save As"),
                                                      QString(), tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    auto *saver = new LogSaver(m_log.view(), path, withTimes, this);
    auto *dialog = new QProgressDialog(tr("Saving %1").arg(path), tr("Cancel"), 0, 100, m_dialogParent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(300);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    connect(dialog, &QProgressDialog::canceled, saver, &LogSaver::cancel);
    connect(saver, &LogSaver::progress, dialog, [dialog](qsizetype written, qsizetype total) {
        dialog->setValue(total > 0 ? int(written * 100 / total) : 100);
    });
    connect(saver, &LogSaver::finished, this, [this, saver, dialog, path](const QString &error, bool) {
        dialog->deleteLater();
        saver->deleteLater();
        if (!error.isEmpty())
            tell(tr("Save failed"), tr("The log could not be saved to %1: %2").arg(path, error));
    });
    saver->start();
}

void LogFileMenu::toggleRecording(bool on)
{
    if (!on) {
        m_recorder.stop();
        return;
    }
    const QString path = QFileDialog::getSaveFileName(m_dialogParent, tr("Record to File"), QString(),
                                                      tr("Text files (*.txt);;All files (*)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    QString error;
    if (!m_recorder.start(path, &error))
        tell(tr("Recording failed"), tr("Cannot record to %1: %2").arg(path, error));
}

void LogFileMenu::tell(const QString &title, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, m_dialogParent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
