// SPDX-License-Identifier: GPL-3.0-or-later
// Line times and origins in the logs' tool tips, saving a log (with and
// without times, failed, cancelled) and recording it to a file.
#include <QtTest>

#include "line_details.h"
#include "line_text.h"
#include "log_recorder.h"
#include "log_saver.h"
#include "support/console_fixture.h"
#include "support/context_menu.h"
#include "support/small_file_system.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <ctime>

using namespace loopback;

namespace {

// Protocol View holding a received frame, a sent frame and a typed line; the
// card log a card line.
struct LoggedConsole {
    ConsoleFixture console;
    qint64 before = QDateTime::currentMSecsSinceEpoch();
    int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    LogView &protocol = *console.control<LogView>("Memo1");
    LogView &cards = *console.control<LogView>("Memo2");

    LoggedConsole()
    {
        console.setField("Edit5", "1234567890");
        // A card report with a deliberately wrong check value ("70", not
        // "60"), so the tool tip has a verdict to tell.
        device.send(wireBytes("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 37 30"));
        receive(device, 8);
        QTRY_VERIFY(console.protocolLines.last().startsWith("Send-->: "));
        protocol.setFocus();
        // The end is the empty line after the last line break: what is typed
        // there is a line of its own.
        QTest::keySequence(&protocol, QKeySequence::MoveToEndOfDocument);
        QTest::keyClicks(&protocol, "typed note");
    }
};

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<cannot read %1>").arg(path)};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList viewLines(const LogView &view)
{
    return view.toPlainText().split(u'\n');
}

// The tests run in a zone of fixed offset without summer time, so a local
// time can be worked out apart from the console: UTC shifted by the offset,
// broken down by the C library.
const char *const testZone = "<+0545>-5:45";
constexpr qint64 testZoneOffsetMs = (5 * 60 + 45) * 60 * 1000;

void useZone(const char *zone)
{
    qputenv("TZ", zone);
    ::tzset();
}

QString localTimeInTestZone(qint64 timeMs)
{
    const qint64 shifted = timeMs + testZoneOffsetMs;
    const std::time_t seconds = std::time_t(shifted / 1000);
    std::tm parts = {};
    ::gmtime_r(&seconds, &parts);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", parts.tm_year + 1900, parts.tm_mon + 1,
                             parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, int(shifted % 1000));
}

// Runs a save to the end and returns its error text ("cancelled" when it was).
QString save(LogView &view, const QString &path, bool withTimes, bool cancelAtFirstSlice = false)
{
    LogSaver saver(view.log(), path, withTimes);
    QString outcome = QStringLiteral("running");
    QObject::connect(&saver, &LogSaver::progress, &saver, [&] {
        if (cancelAtFirstSlice)
            saver.cancel();
    });
    QObject::connect(&saver, &LogSaver::finished, &saver, [&](const QString &error, bool cancelled) {
        outcome = cancelled ? QStringLiteral("cancelled") : error;
    });
    saver.start();
    if (!QTest::qWaitFor([&] { return outcome != "running"; }, 20000))
        return QStringLiteral("did not finish");
    return outcome;
}

// --- files that fail or lag, as the system makes them ------------------------

// The reading end of a named pipe that takes about bytesPerSecond (none at
// 0), as a slow share or a stalled disk takes a file, until told to hurry or
// 10 s have passed; then it reads everything to the end. Keeps what it read.
class SlowReader {
public:
    // The pipe is open for reading before the constructor returns: the
    // recorder refuses a pipe that nobody reads yet.
    SlowReader(const QString &fifo, int bytesPerSecond)
        : m_fd(::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        m_thread = std::thread([this, bytesPerSecond] { run(bytesPerSecond); });
    }
    ~SlowReader() { finish(); }

    QByteArray finish()
    {
        m_hurry = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_data;
    }

private:
    void run(int bytesPerSecond)
    {
        const int fd = m_fd;
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // a deep pipe, like a disk's cache
        const auto slowUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        constexpr int piecesPerSecond = 50;
        std::vector<char> buffer(std::size_t(1) << 16);
        auto hurriedSilence = std::chrono::steady_clock::now();
        for (;;) {
            const bool slow = !m_hurry && std::chrono::steady_clock::now() < slowUntil;
            if (slow && bytesPerSecond == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            const std::size_t want = slow ? std::size_t(bytesPerSecond / piecesPerSecond) : buffer.size();
            // Waits for bytes, or for the writer to have come and gone; once
            // told to hurry, for a writer that stays silent only so long.
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 100) == 0) {
                if (!m_hurry)
                    hurriedSilence = std::chrono::steady_clock::now();
                else if (std::chrono::steady_clock::now() - hurriedSilence > std::chrono::seconds(10))
                    break;
                continue;
            }
            const ssize_t got = ::read(fd, buffer.data(), want);
            if (got < 0 && errno == EAGAIN)
                continue;
            hurriedSilence = std::chrono::steady_clock::now();
            if (got <= 0)
                break;
            m_data.append(buffer.data(), got);
            if (slow)
                std::this_thread::sleep_for(std::chrono::milliseconds(1000 / piecesPerSecond));
        }
        ::close(fd);
    }

    int m_fd;
    std::thread m_thread;
    std::atomic<bool> m_hurry{false};
    QByteArray m_data;
};

// Resident memory for each byte the program holds: ThreadSanitizer keeps
// four bytes of shadow beside each.
#ifdef __SANITIZE_THREAD__
constexpr qint64 residentPerHeldByte = 5;
#else
constexpr qint64 residentPerHeldByte = 1;
#endif

// Resident memory of this process, from the kernel's own count.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// What the program writes on standard error meanwhile.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file.open();
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    QString finish()
    {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }
    ~StandardErrorCapture() { finish(); }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Does what an operator does with a log's file items: right-clicks the log,
// picks `item`, names `path` in the file dialog and, when a message box is
// expected, reads it and presses OK. Returns the box's text;
// `progressShownOverBox` tells whether a progress dialog was visible while
// the box was open.
QString useFileItem(LogView &view, const QString &item, const QString &path, bool expectBox,
                    bool *progressShownOverBox = nullptr)
{
    enum { Menu, FileDialog, Box, Done } step = Menu;
    QString boxText;
    QElapsedTimer boxOpen;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (step == Menu) {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                QAction *found = nullptr;
                forEachMenuItem(menu, [&](QAction *action) {
                    if (!found && !action->menu() && action->text() == item)
                        found = action;
                });
                // Chosen in the menu's own loop, as a key press does.
                if (found && stepTowards(menu, found) && itemLeadingTo(menu, found) == found)
                    step = FileDialog;
            }
        } else if (step == FileDialog) {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                step = expectBox ? Box : Done;
                // Typed whole, as selectFile() would make a missing folder relative.
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
                QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
            }
        } else if (step == Box) {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (!box || !box->isVisible())
                    continue;
                if (!boxOpen.isValid())
                    boxOpen.start();
                // Qt's progress dialog shows itself 4 s after it is made
                // unless it is hidden for good: give it that time.
                if (boxOpen.elapsed() < 4500)
                    return;
                boxText = box->text();
                if (progressShownOverBox) {
                    const QWidgetList all = QApplication::topLevelWidgets();
                    *progressShownOverBox = std::any_of(all.begin(), all.end(), [](QWidget *w) {
                        return qobject_cast<QProgressDialog *>(w) && w->isVisible();
                    });
                }
                step = Done;
                box->done(QMessageBox::Ok);
            }
        }
    });
    driver.start();
    const QPoint inside(20, 6);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inside, view.viewport()->mapToGlobal(inside));
    QCoreApplication::sendEvent(view.viewport(), &rightClick);
    if (!QTest::qWaitFor([&] { return step == Done; }, 10000))
        qWarning("the file item %s did not run to its end", qPrintable(item));
    return boxText;
}

}  // namespace

class TestLogFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useZone(testZone); }
    void lineTimeIsLocalTime_data();
    void lineTimeIsLocalTime();
    void toolTipsTellTimeAndOrigin();
    void savedTextEqualsTheLog_data();
    void savedTextEqualsTheLog();
    void savedLogHasNoLineAfterItsLast();
    void failedSaveLeavesNoFile();
    void cancelledSaveLeavesNoFile();
    void editingDuringASaveFailsIt();
    void linesComingAboveANoteDuringASave();
    void recordingAppendsLinesWithTimes();
    void recordingStopsOnAWriteError();
    void fullDiskIsToldWithTheSystemsReason_data();
    void fullDiskIsToldWithTheSystemsReason();
    void fullDiskSaveShowsOnlyItsBox();
    void controlCharactersAreEscapedInFiles_data();
    void controlCharactersAreEscapedInFiles();
    void slowFileStopsRecordingAtItsBound();
    void endingWaitsAFixedTimeForTheFile();
    void windowsEndWritesEveryRecordedLine();
};

void TestLogFiles::lineTimeIsLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("timeMs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("withOffset");
    QTest::newRow("+05:45") << QByteArray(testZone) << Q_INT64_C(1797230577887) << "2026-12-14T12:27:57.887"
                            << "2026-12-14T12:27:57.887+05:45";
    QTest::newRow("+05:45, into a leap day")
        << QByteArray(testZone) << Q_INT64_C(951782399999) << "2000-02-29T05:44:59.999"
        << "2000-02-29T05:44:59.999+05:45";
    QTest::newRow("-03:30") << QByteArray("<-0330>3:30") << Q_INT64_C(1797230577887) << "2026-12-14T03:12:57.887"
                            << "2026-12-14T03:12:57.887-03:30";
    QTest::newRow("-03:30, before the epoch's day")
        << QByteArray("<-0330>3:30") << Q_INT64_C(0) << "1969-12-31T20:30:00.000"
        << "1969-12-31T20:30:00.000-03:30";
    QTest::newRow("UTC") << QByteArray("UTC0") << Q_INT64_C(1797230577887) << "2026-12-14T06:42:57.887"
                         << "2026-12-14T06:42:57.887+00:00";
}

// The time as tool tips, files and standard output write it, the same
// worked out once per millisecond for streams, and once per second for a
// table (the millisecond before first: the second before, at a second's
// start).
void TestLogFiles::lineTimeIsLocalTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, timeMs);
    useZone(zone.constData());
    const QString text = lineTime(timeMs), withOffset = lineTime(timeMs, TimeStyle::LocalWithOffset);
    LineTimeText local, json(TimeStyle::LocalWithOffset);
    const std::string cachedEarlier = local.of(timeMs - 1), cached = local.of(timeMs), cachedAgain = local.of(timeMs);
    const std::string jsonCached = json.of(timeMs);
    LineTimeTable table, jsonTable(TimeStyle::LocalWithOffset);
    const std::string tableEarlier = table.of(timeMs - 1), tabled = table.of(timeMs);
    const std::string jsonEarlier = jsonTable.of(timeMs - 1), jsonTabled = jsonTable.of(timeMs);
    const QString earlierText = lineTime(timeMs - 1),
                  earlierWithOffset = lineTime(timeMs - 1, TimeStyle::LocalWithOffset);
    useZone(testZone);
    QTEST(text, "text");
    QTEST(withOffset, "withOffset");
    QTEST(QString::fromStdString(cached), "text");
    QTEST(QString::fromStdString(cachedAgain), "text");
    QVERIFY(cachedEarlier != cached);
    QTEST(QString::fromStdString(jsonCached), "withOffset");
    QTEST(QString::fromStdString(tabled), "text");
    QTEST(QString::fromStdString(jsonTabled), "withOffset");
    QCOMPARE(QString::fromStdString(tableEarlier), earlierText);
    QCOMPARE(QString::fromStdString(jsonEarlier), earlierWithOffset);
}

void TestLogFiles::toolTipsTellTimeAndOrigin()
{
    LoggedConsole logged;
    const LogStore &store = logged.protocol.store();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const qsizetype received = store.size() - 3, sent = store.size() - 2, typed = store.size() - 1;
    QCOMPARE(store.at(received).kind, LogLineKind::Received);
    QVERIFY(store.at(received).timeMs >= logged.before && store.at(received).timeMs <= after);

    const QStringList details = lineDetails(store.at(received)).split(u'\n');
    QCOMPARE(details.value(0), localTimeInTestZone(store.at(received).timeMs));
    QCOMPARE(details.mid(1), QStringList({"received from 127.0.0.2 at position 0", "length 10: 16 bytes follow",
                                          "device ID \"01\", command \"A1\"", "card number \"1234567890\"",
                                          "check value \"70\": wrong, should be \"60\""}));
    QCOMPARE(lineDetails(store.at(sent)).section(u'\n', 1), QStringLiteral("sent to 127.0.0.2 at position 0"));
    QCOMPARE(lineDetails(store.at(typed)), QString());
    QCOMPARE(lineDetails(logged.cards.store().at(0)), localTimeInTestZone(logged.cards.store().at(0).timeMs));

    // Hovering shows it.
    logged.protocol.verticalScrollBar()->setValue(0);
    const qsizetype first = 0;
    QHelpEvent hover(QEvent::ToolTip, QPoint(20, 6), logged.protocol.viewport()->mapToGlobal(QPoint(20, 6)));
    QCoreApplication::sendEvent(logged.protocol.viewport(), &hover);
    QCOMPARE(QToolTip::text(), lineDetails(store.at(first)));
}

void TestLogFiles::savedTextEqualsTheLog_data()
{
    QTest::addColumn<bool>("withTimes");
    QTest::newRow("Save As") << false;
    QTest::newRow("Save As with Times") << true;
}

void TestLogFiles::savedTextEqualsTheLog()
{
    QFETCH(bool, withTimes);
    LoggedConsole logged;
    QTemporaryDir folder;
    for (LogView *view : {&logged.protocol, &logged.cards}) {
        const QString path = folder.filePath(view->objectName() + ".txt");
        QCOMPARE(save(*view, path, withTimes), QString());
        const QStringList shown = viewLines(*view), saved = fileLines(path);
        QCOMPARE(saved.size(), shown.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const LogStore::Line line = view->store().at(i);
            QString expected = shown[i];
            if (withTimes)
                expected.prepend((line.typed ? QString() : localTimeInTestZone(line.timeMs)) + u'\t');
            QCOMPARE(saved[i], expected);
        }
    }
    QVERIFY(fileLines(folder.filePath("Memo1.txt"))
                .contains(withTimes ? QStringLiteral("\ttyped note") : QStringLiteral("typed note")));
}

// The log ends with a line break, and the empty line after it, where the
// caret goes, is not a line of the log: the file holds the card line alone.
void TestLogFiles::savedLogHasNoLineAfterItsLast()
{
    LoggedConsole logged;
    QTemporaryDir folder;
    const QString path = folder.filePath("cards.txt");
    QCOMPARE(save(logged.cards, path, false), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("001번(127.0.0.2) 카드번호:1234567890\n"));
}

void TestLogFiles::failedSaveLeavesNoFile()
{
    LoggedConsole logged;
    QTemporaryDir folder;
    const QString path = folder.filePath("no-such-folder/log.txt");
    QVERIFY(!save(logged.protocol, path, false).isEmpty());
    QVERIFY(!QFile::exists(path));
}

void TestLogFiles::cancelledSaveLeavesNoFile()
{
    ConsoleFixture console;
    LogView &view = *console.control<LogView>("Memo1");
    const std::string bytes(1024, '\x41');
    for (int i = 0; i < 50000; ++i)
        console.form.protocolView().appendFrame(LogLineKind::Received, bytes, {"127.0.0.2", 0});
    QTemporaryDir folder;
    const QString path = folder.filePath("big.txt");
    QCOMPARE(save(view, path, true, true), QStringLiteral("cancelled"));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

void TestLogFiles::editingDuringASaveFailsIt()
{
    ConsoleFixture console;
    LogView &view = *console.control<LogView>("Memo1");
    for (int i = 0; i < 100000; ++i)
        console.form.protocolView().appendLine(QStringLiteral("line %1").arg(i));
    QTemporaryDir folder;
    const QString path = folder.filePath("log.txt");
    LogSaver saver(view.log(), path, false);
    QString error = QStringLiteral("running");
    QObject::connect(&saver, &LogSaver::finished, [&](const QString &text, bool) { error = text; });
    QObject::connect(&saver, &LogSaver::progress, [&] { console.press("Button6"); });  // CLEAR
    saver.start();
    QTRY_VERIFY(error != "running");
    QCOMPARE(error, QStringLiteral("The log was cleared or edited while it was being saved."));
    QVERIFY(!QFile::exists(path));
}

// Lines that come while the operator types a note at the end go in above
// it; a save under way writes the log as it was when it began, the note
// in its place, and none of the lines that came later.
void TestLogFiles::linesComingAboveANoteDuringASave()
{
    ConsoleLog log(QStringLiteral("protocol"));
    QStringList expected;
    for (int i = 0; i < 50000; ++i) {
        expected << QStringLiteral("line %1").arg(i);
        log.appendLine(expected.last());
    }
    LogLine note;
    note.text = QStringLiteral("note");
    note.typed = true;
    log.append(note);
    expected << QStringLiteral("note");
    QTemporaryDir folder;
    const QString path = folder.filePath("log.txt");
    LogSaver saver(log, path, false);
    QString error = QStringLiteral("running");
    QObject::connect(&saver, &LogSaver::finished, [&](const QString &text, bool) { error = text; });
    int late = 0;
    QObject::connect(&saver, &LogSaver::progress, [&] {
        log.appendLine(QStringLiteral("late %1").arg(late++));
        log.moveLastLineBefore(log.store().size() - 2);
    });
    saver.start();
    QTRY_VERIFY(error != "running");
    QCOMPARE(error, QString());
    QVERIFY(late > 1);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(saved.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.filter(QStringLiteral("late")), QStringList());
    QCOMPARE(lines.size(), expected.size());
    QCOMPARE(lines, expected);
}

void TestLogFiles::recordingAppendsLinesWithTimes()
{
    ConsoleFixture console;
    QTemporaryDir folder;
    const QString path = folder.filePath("record.txt");
    LogRecorder recorder(console.form.protocolView());
    console.form.protocolView().appendLine("before recording");
    QString error;
    QVERIFY(recorder.start(path, &error));
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    device.send(wireBytes("02 05 30 31 52 35 36"));
    QTRY_VERIFY(console.protocolLines.contains("     Re: 02 05 30 31 52 35 36 "));
    // Written within a second, without stopping.
    QTRY_COMPARE_WITH_TIMEOUT(fileLines(path).size(), 3, 2500);
    recorder.stop();
    const QStringList lines = fileLines(path);
    const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\t");
    for (const QString &line : lines)
        QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(lines[0].section(u'\t', 1), QStringLiteral("Listen start"));
    QCOMPARE(lines[2].section(u'\t', 1), QStringLiteral("     Re: 02 05 30 31 52 35 36 "));
    console.form.protocolView().appendLine("after recording");
    QTest::qWait(1200);
    QCOMPARE(fileLines(path).size(), 3);
}

void TestLogFiles::recordingStopsOnAWriteError()
{
    ConsoleFixture console;
    LogRecorder recorder(console.form.protocolView());
    QString failure;
    QObject::connect(&recorder, &LogRecorder::failed, [&](const QString &error) { failure = error; });
    QString error;
    QVERIFY(recorder.start("/dev/full", &error));
    console.form.protocolView().appendLine("a line");
    QTRY_VERIFY_WITH_TIMEOUT(!failure.isEmpty(), 2500);
    QVERIFY2(failure.contains("No space left on device"), qPrintable(failure));
    QVERIFY(!recorder.isRecording());
    QCOMPARE(console.control<LogView>("Memo1")->toPlainText(), QStringLiteral("a line"));

    QVERIFY(!recorder.start(QStringLiteral("/no-such-folder/record.txt"), &error));
    QVERIFY(!error.isEmpty());

    // A named pipe that no program reads yet is refused at once: waiting for
    // a reader would hold the window.
    QTemporaryDir folder;
    const QString fifo = folder.filePath("unread");
    QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    error.clear();
    QVERIFY(!recorder.start(fifo, &error));
    QVERIFY2(error.contains(QStringLiteral("No such device or address")), qPrintable(error));
}

void TestLogFiles::fullDiskIsToldWithTheSystemsReason_data()
{
    QTest::addColumn<bool>("recording");
    QTest::newRow("Save As") << false;
    QTest::newRow("Record to File") << true;
}

// 200 KiB of lines onto a 64 KiB file system: the full disk must be named as
// glibc names ENOSPC, and a failed save must leave nothing behind.
void TestLogFiles::fullDiskIsToldWithTheSystemsReason()
{
    QFETCH(bool, recording);
    SmallFileSystem small;
    if (!small.reason().isEmpty())
        QSKIP(qPrintable(small.reason()));
    ConsoleFixture console;
    ConsoleLog &log = console.form.protocolView();
    const QString path = small.filePath("log.txt");
    const auto fill = [&] {
        for (int i = 0; i < 2000; ++i)
            log.appendLine(QStringLiteral("line %1 ").arg(i).leftJustified(100, u'.'));
    };
    QString error;
    if (recording) {
        LogRecorder recorder(log);
        QObject::connect(&recorder, &LogRecorder::failed, [&](const QString &reason) { error = reason; });
        QVERIFY(recorder.start(path, &error));
        fill();
        QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), 5000);
        QVERIFY(!recorder.isRecording());
        // Whole lines only: the piece the disk could not take is not left
        // in part.
        QFile recorded(path);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        const QByteArray held = recorded.readAll();
        QVERIFY(!held.isEmpty());
        QVERIFY2(held.endsWith(".\n"), held.right(40).constData());
    } else {
        fill();
        error = save(*console.control<LogView>("Memo1"), path, true);
        QCOMPARE(small.files(), QStringList());
    }
    QCOMPARE(error, QStringLiteral("No space left on device"));
}

// A save through the menu that fills the disk after its first slice: the box
// names the reason, and the save's progress dialog is gone while it is open.
void TestLogFiles::fullDiskSaveShowsOnlyItsBox()
{
    SmallFileSystem small;
    if (!small.reason().isEmpty())
        QSKIP(qPrintable(small.reason()));
    ConsoleFixture console;
    for (int i = 0; i < 50000; ++i)  // a first slice of 40,000 bytes fits, the second not
        console.form.protocolView().appendLine("x");
    const QString path = small.filePath("log.txt");
    bool progressShown = true;
    const QString box = useFileItem(*console.control<LogView>("Memo1"), "Save As...", path, true, &progressShown);
    QCOMPARE(box, QStringLiteral("The log could not be saved to %1: No space left on device").arg(path));
    QVERIFY(!progressShown);
    QCOMPARE(small.files(), QStringList());
}

void TestLogFiles::controlCharactersAreEscapedInFiles_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Save As") << "Save As";
    QTest::newRow("Save As with Times") << "Save As with Times";
    QTest::newRow("Record to File") << "Record to File";
}

// A card number of line feed, carriage return, an escape sequence, a
// backslash and a C1 control (NEL) is one line of the file, written as the
// headless console writes it to a terminal.
void TestLogFiles::controlCharactersAreEscapedInFiles()
{
    QFETCH(QString, how);
    ConsoleFixture console;
    QTemporaryDir folder;
    const QString path = folder.filePath("cards.txt");
    LogRecorder recorder(console.form.cardLog());
    QString error;
    if (how == "Record to File")
        QVERIFY(recorder.start(path, &error));
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    device.send(wireBytes("02 10 30 31 41 31 31 32 0A 34 0D 36 1B 5B 5C 85 36 30"));
    QTRY_COMPARE(console.cardLines.size(), 1);
    if (how == "Record to File")
        recorder.stop();
    else
        QCOMPARE(save(*console.control<LogView>("Memo2"), path, how == "Save As with Times"), QString());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QCOMPARE(written.count('\n'), 1);
    QVERIFY(written.endsWith('\n'));
    const QByteArray expected =
        "001\xEB\xB2\x88(127.0.0.2) \xEC\xB9\xB4\xEB\x93\x9C\xEB\xB2\x88\xED\x98\xB8:12\\x0A4\\x0D6\\x1B[\\\\\\x85\n";
    if (how == "Save As") {
        QCOMPARE(written, expected);
    } else {
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\t")
                     .match(QString::fromUtf8(written))
                     .hasMatch(),
                 written.constData());
        QCOMPARE(written.mid(written.indexOf('\t') + 1), expected);
    }
}

// A file that takes 1 MB a second while 96 MB of frames come: recording
// stops once backlogLimit bytes wait, memory stays near that bound (without
// it, 2 bytes per frame byte), and the message names the last line the file
// holds whole.
void TestLogFiles::slowFileStopsRecordingAtItsBound()
{
    ConsoleLog log(QStringLiteral("protocol"));
    log.stopKeepingLines();  // so the memory measured is the recorder's
    QTemporaryDir folder;
    const QString fifo = folder.filePath("slow");
    QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    SlowReader reader(fifo, 1 << 20);
    LogRecorder recorder(log);
    QString message;
    QObject::connect(&recorder, &LogRecorder::failed, [&](const QString &reason) { message = reason; });
    QString error;
    QVERIFY(recorder.start(fifo, &error));

    const std::string frame(1024, '\x41');
    const qint64 before = residentBytes();
    qint64 peak = before;
    for (int i = 0; i < 96 * 1024 && recorder.isRecording(); ++i) {
        log.appendFrame(LogLineKind::Received, frame, {"127.0.0.2", 0});
        if (i % 256 == 0)
            peak = std::max(peak, residentBytes());
    }
    const qint64 grown = peak - before;
    qInfo("resident memory grew by %lld bytes", grown);
    QVERIFY2(grown < (qint64(LogRecorder::backlogLimit) + (16 << 20)) * residentPerHeldByte,
             qPrintable(QString::number(grown)));
    QVERIFY(!recorder.isRecording());
    QTRY_VERIFY(!message.isEmpty());
    const QRegularExpressionMatch told =
        QRegularExpression("^the file takes lines more slowly than the log gets them, and (\\d+\\.\\d) MB of lines "
                           "were waiting for it\\. "
                           "It holds every line up to line ([\\d,]+) \\((\\S+)      Re: (41 ){10}4\\.\\.\\.\\); "
                           "later lines are not in it\\.$")
            .match(message);
    QVERIFY2(told.hasMatch(), qPrintable(message));
    QVERIFY(told.captured(1).toDouble() >= 32.0);

    // What the reader got: exactly that many whole lines, the last at that time.
    const QList<QByteArray> lines = reader.finish().split('\n');
    const qsizetype whole = told.captured(2).remove(u',').toLongLong();
    QCOMPARE(lines.size() - 1, whole);
    QVERIFY(lines.last().isEmpty());
    QCOMPARE(lines[whole - 1].left(lines[whole - 1].indexOf('\t')), told.captured(3).toUtf8());
}

// The recorder's end with the program waits a fixed second for a file that
// takes nothing more, then tells on standard error what it did not write.
void TestLogFiles::endingWaitsAFixedTimeForTheFile()
{
    ConsoleFixture console;
    ConsoleLog &log = console.form.protocolView();
    QTemporaryDir folder;
    const QString fifo = folder.filePath("stalled");
    QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
    SlowReader reader(fifo, 0);
    auto recorder = std::make_unique<LogRecorder>(log);
    QString error;
    QVERIFY(recorder->start(fifo, &error));
    constexpr int lineCount = 100000;
    for (int i = 1; i <= lineCount; ++i)
        log.appendLine(QStringLiteral("line %1").arg(i));

    StandardErrorCapture standardError;
    QElapsedTimer ending;
    ending.start();
    recorder.reset();
    const qint64 tookMs = ending.elapsed();
    const QString told = standardError.finish();
    qInfo("the recorder's end took %lld ms", tookMs);
    QVERIFY2(tookMs >= 900 && tookMs < 5000, qPrintable(QString::number(tookMs)));

    const QRegularExpressionMatch match =
        QRegularExpression("^cardconsole: recording to " + QRegularExpression::escape(fifo)
                           + ": ([\\d,]+) of its 100,000 lines \\(([\\d,]+) bytes\\) were not written within 1 s; "
                             "the file holds every line up to line ([\\d,]+) \\((\\S+) line (\\d+)\\), "
                             "and may end in part of the lines after it\\.\n$")
            .match(told);
    QVERIFY2(match.hasMatch(), qPrintable(told));
    const auto number = [&](int group) { return match.captured(group).remove(u',').toLongLong(); };
    const qint64 unwritten = number(1), whole = number(3);
    QVERIFY(whole > 0 && unwritten > 0);
    QCOMPARE(unwritten + whole, qint64(lineCount));
    QCOMPARE(number(5), whole);  // line i says "line i"
    qint64 unwrittenBytes = 0;
    for (qint64 i = whole + 1; i <= lineCount; ++i)
        unwrittenBytes += 5 + QByteArray::number(i).size();
    QCOMPARE(number(2), unwrittenBytes);

    // The file has those lines whole; once read, the writer left behind ends.
    const QList<QByteArray> lines = reader.finish().split('\n');
    QVERIFY(lines.size() - 1 >= whole);
    QCOMPARE(lines[whole - 1], (match.captured(4) + "\tline " + match.captured(5)).toUtf8());
}

// Recording through the window's menu, then the window's end: every line
// handed to the recorder is in the file, the last ones included.
void TestLogFiles::windowsEndWritesEveryRecordedLine()
{
    auto console = std::make_unique<ConsoleFixture>();
    QTemporaryDir folder;
    const QString path = folder.filePath("record.txt");
    useFileItem(*console->control<LogView>("Memo1"), "Record to File...", path, false);
    for (int i = 1; i <= 5000; ++i)
        console->form.protocolView().appendLine(QStringLiteral("line %1").arg(i));
    console.reset();
    const QStringList lines = fileLines(path);
    QCOMPARE(lines.size(), 5000);
    QCOMPARE(lines.first().section(u'\t', 1), QStringLiteral("line 1"));
    QCOMPARE(lines.last().section(u'\t', 1), QStringLiteral("line 5000"));
}

QTEST_MAIN(TestLogFiles)
#include "test_log_files.moc"
