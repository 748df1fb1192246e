/*
 * Writes the log to text files in two ways. LogSaver copies the lines present at start() in slices
 * queued on the event loop, and gives up if the content is replaced meanwhile. LogRecorder packs
 * arriving lines into m_pending and hands that buffer to a Writer, whose own thread formats and
 * appends them to the file. LogFileMenu offers both in the log view's context menu and reports
 * their errors. The two recording threads share a chunk queue and a stop flag, both guarded by
 * m_mutex.
 */
#include "log_files.h"

#include "console_log.h"
#include "line_details.h"
#include "log_view.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {
// A slice of a save: enough to be quick, small enough to keep the window
// answering between slices.
constexpr qsizetype linesPerSlice = 20000;
constexpr qsizetype bytesPerSlice = 4 << 20;
constexpr int recordFlushIntervalMs = 1000;
constexpr std::size_t recordHandOverBytes = 256 << 10;
}  // namespace

// With times, a typed line carries no time but still gets the tab, so its text stays in the same
// column as the others.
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

// Fixes the number of lines to save, so a steady stream of new ones cannot keep the save from
// ending. If the file does not open, finished() is emitted before start() returns, so receivers
// must be connected first.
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

// Writes one slice and queues the next, which lets other events run in between. A slice ends at
// 20000 lines or with the line that brings it to 4 MiB, so 50000 short lines take slices of 20000,
// 20000 and 10000. An empty log reports progress(0, 0) and commits an empty file.
void LogSaver::writeSlice()
{
    // A slice that was already queued still arrives after cancel().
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
    // The file at the chosen path is replaced here, after the last slice, so a save that stops
    // early does not leave half a log there.
    if (!m_file.commit()) {
        finish(m_file.errorString());
        return;
    }
    finish({});
}

// The first call decides the outcome: on an error or a cancel it discards the temporary file, and
// finished() is emitted once. A cancel() that comes after the end does nothing.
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

namespace {
// A line as the recorder keeps it until the writer takes it: time, kind,
// length, then the frame's bytes or the text's UTF-8.
struct RecordHeader {
    qint64 timeMs;
    std::uint32_t length;
    std::uint8_t kind;
};

// Copies a line behind a raw header and leaves the formatting to the writer thread. `text` is a
// variable of its own because `bytes` may point into it. The text "hi" becomes a header with
// length 2, then two bytes.
void appendRecord(std::string &records, const LogLine &line)
{
    const std::string text = line.isFrame() ? std::string() : line.text.toStdString();
    const std::string_view bytes = line.isFrame() ? line.bytes : std::string_view(text);
    const RecordHeader header{line.timeMs, std::uint32_t(bytes.size()), std::uint8_t(line.kind)};
    records.append(reinterpret_cast<const char *>(&header), sizeof header);
    records.append(bytes);
}
}  // namespace

// The file and the thread that writes it. The order is open(), startThread(), any number of hand()
// calls, then finish(), which joins the thread; destroying a std::thread that is still joinable
// would end the program. Between startThread() and the join, m_file and m_time belong to the
// writer thread.
class LogRecorder::Writer {
public:
    Writer(const QString &path, LogRecorder *recorder) : m_file(path), m_recorder(recorder) {}

    bool open(QString *error)
    {
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            return true;
        *error = m_file.errorString();
        return false;
    }

    void startThread() { m_thread = std::thread([this] { run(); }); }

    void hand(std::string records)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_chunks.push_back(std::move(records));
        }
        m_wake.notify_one();
    }

    // Writes what it was handed, then ends.
    void finish()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        m_file.close();
    }

private:
    void run()
    {
        for (;;) {
            std::string records;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_chunks.empty(); });
                // Leaving on an empty queue, not on m_stopping alone, means the chunks handed over
                // before finish() are still written.
                if (m_chunks.empty())
                    return;
                records = std::move(m_chunks.front());
                m_chunks.pop_front();
            }
            // The write happens outside the lock, so hand() does not wait for the disk. After a
            // failure chunks are still taken but dropped, which keeps the queue from growing until
            // the recorder stops.
            if (!m_failed)
                write(records);
        }
    }

    void write(const std::string &records)
    {
        std::string text;
        // A hex dump takes three characters a byte, and the header's share leaves room for the
        // time, tab, prefix and newline.
        text.reserve(records.size() * 3);
        for (std::size_t at = 0; at < records.size();) {
            RecordHeader header;
            std::memcpy(&header, records.data() + at, sizeof header);
            at += sizeof header;
            const auto kind = LogLineKind(header.kind);
            const std::string_view bytes(records.data() + at, header.length);
            at += header.length;
            text += m_time.of(header.timeMs);
            text += '\t';
            if (kind == LogLineKind::Text)
                text += bytes;  // already UTF-8
            else
                appendFrameText(text, kind, bytes);
            text += '\n';
        }
        if (m_file.write(text.data(), qint64(text.size())) == qint64(text.size()) && m_file.flush())
            return;
        m_failed = true;
        // stop() joins this thread, so calling it from here would make the thread wait for itself;
        // it is queued to the recorder's thread instead. The error text is copied now, while
        // m_file still exists.
        QMetaObject::invokeMethod(m_recorder, [recorder = m_recorder, error = m_file.errorString()] {
            recorder->stop();
            emit recorder->failed(error);
        }, Qt::QueuedConnection);
    }

    QFile m_file;
    LogRecorder *m_recorder;
    LineTimeText m_time;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_chunks;
    bool m_stopping = false;
    bool m_failed = false;  // the writer thread's own
};

LogRecorder::LogRecorder(ConsoleLog &log, QObject *parent) : QObject(parent)
{
    m_flushTimer.setInterval(recordFlushIntervalMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &LogRecorder::flush);
    connect(&log, &ConsoleLog::appended, this, [this](const LogLine &line) {
        if (!isRecording())
            return;
        appendRecord(m_pending, line);
        // Handed over in pieces of a fixed size under a stream, so the
        // receive path never grows (and faults in) a large buffer.
        if (m_pending.size() >= recordHandOverBytes)
            flush();
    });
}

LogRecorder::~LogRecorder()
{
    stop();
}

// A running recording is ended first, so its file is complete even when the new one fails to open;
// after such a failure nothing is recording.
bool LogRecorder::start(const QString &path, QString *error)
{
    stop();
    auto writer = std::make_unique<Writer>(path, this);
    QString reason;
    if (!writer->open(&reason)) {
        if (error)
            *error = reason;
        return false;
    }
    writer->startThread();
    m_writer = std::move(writer);
    m_path = path;
    m_flushTimer.start();
    return true;
}

void LogRecorder::stop()
{
    if (!m_writer)
        return;
    // flush() needs m_writer, and finish() returns once the thread has dealt with what was just
    // handed over, so this order keeps the last lines. The caller waits for that.
    flush();
    m_flushTimer.stop();
    m_writer->finish();
    m_writer.reset();
}

void LogRecorder::flush()
{
    if (!m_writer || m_pending.empty())
        return;
    std::string next;
    // The extra 4 KiB take the record that crosses the 256 KiB mark, so the buffer need not
    // reallocate for one of ordinary size.
    next.reserve(recordHandOverBytes + (4 << 10));
    m_writer->hand(std::exchange(m_pending, std::move(next)));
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
    // Set before the connect below, so showing the current state does not itself start or stop a
    // recording.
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
    // Progress reaches 100 before the commit, and with these two on the dialog would close by
    // itself there. The finished handler removes it instead.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    connect(dialog, &QProgressDialog::canceled, saver, &LogSaver::cancel);
    connect(saver, &LogSaver::progress, dialog, [dialog](qsizetype written, qsizetype total) {
        // 20000 of 50000 lines show as 40; an empty log would divide by zero and shows 100.
        dialog->setValue(total > 0 ? int(written * 100 / total) : 100);
    });
    connect(saver, &LogSaver::finished, this, [this, saver, dialog, path](const QString &error, bool) {
        // Deletion is deferred because finished() is emitted from inside the saver's own method
        // and, on a cancel, from within the dialog's signal.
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
