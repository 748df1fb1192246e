// Line times and origins in the logs' tool tips, saving a log (with and
// without times, failed, cancelled) and recording it to a file.
#include <QtTest>

#include "line_details.h"
#include "log_files.h"
#include "support/console_fixture.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>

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
        QTest::keySequence(&protocol, QKeySequence::MoveToEndOfDocument);
        QTest::keyClick(&protocol, Qt::Key_Return);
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

QStringList viewLines(const LogView &view) { return view.toPlainText().split(u'\n'); }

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
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                             parts.tm_hour, parts.tm_min, parts.tm_sec, int(shifted % 1000));
}

// Runs a save to the end and returns its error text ("cancelled" when it was).
QString save(LogView &view, const QString &path, bool withTimes, bool cancelAtFirstSlice = false)
{
    LogSaver saver(view, path, withTimes);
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
    void failedSaveLeavesNoFile();
    void cancelledSaveLeavesNoFile();
    void editingDuringASaveFailsIt();
    void recordingAppendsLinesWithTimes();
    void recordingStopsOnAWriteError();
};

void TestLogFiles::lineTimeIsLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("timeMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("+05:45") << QByteArray(testZone) << Q_INT64_C(1797230577887) << "2026-12-14T12:27:57.887";
    QTest::newRow("+05:45, into a leap day") << QByteArray(testZone) << Q_INT64_C(951782399999) << "2000-02-29T05:44:59.999";
    QTest::newRow("-03:30") << QByteArray("<-0330>3:30") << Q_INT64_C(1797230577887) << "2026-12-14T03:12:57.887";
    QTest::newRow("-03:30, before the epoch's day") << QByteArray("<-0330>3:30") << Q_INT64_C(0) << "1969-12-31T20:30:00.000";
}

void TestLogFiles::lineTimeIsLocalTime()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, timeMs);
    useZone(zone.constData());
    const QString text = lineTime(timeMs);
    useZone(testZone);
    QTEST(text, "text");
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
    QVERIFY(fileLines(folder.filePath("Memo1.txt")).contains(withTimes ? QStringLiteral("\ttyped note") : QStringLiteral("typed note")));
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
    LogSaver saver(view, path, false);
    QString error = QStringLiteral("running");
    QObject::connect(&saver, &LogSaver::finished, [&](const QString &text, bool) { error = text; });
    QObject::connect(&saver, &LogSaver::progress, [&] { console.press("Button6"); });  // CLEAR
    saver.start();
    QTRY_VERIFY(error != "running");
    QCOMPARE(error, QStringLiteral("The log was cleared or edited while it was being saved."));
    QVERIFY(!QFile::exists(path));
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
}

QTEST_MAIN(TestLogFiles)
#include "test_log_files.moc"
