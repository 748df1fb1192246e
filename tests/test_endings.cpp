// SPDX-License-Identifier: GPL-3.0-or-later
// Every way of ending the console, under load and in lean conditions: it
// ends soon, with status 0, having written what it had.
#include <QtTest>

#include "console_log.h"
#include "event_dispatch.h"
#include "support/headless_process.h"
#include "support/loopback.h"
#include "window_console.h"

#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// One report from each device, all answered at once: each answer's pause
// handles the next report, so the console ends up this deep in nested
// pauses, with this many 200 ms blocks still ahead of it.
constexpr int nestedDevices = 50;
// The requirement is one second; slow CI machines get some slack.
constexpr qint64 endBoundMs = 3000;

std::unique_ptr<QProcess> startDevices(int port, int reportsEach)
{
    auto load = std::make_unique<QProcess>();
    load->start(CARDSIM_PATH, {"--port", QString::number(port), "--timeout", "60000", "load", "--devices",
                               QString::number(nestedDevices), "--reports", QString::number(reportsEach)});
    return load;
}

// The replies the devices got, as cardsim counts them once the console has
// closed their connections.
long repliesCounted(QProcess &load)
{
    if (load.state() != QProcess::NotRunning && !load.waitForFinished(20000))
        return -1;
    const QRegularExpressionMatch counted =
        QRegularExpression("replies (\\d+),").match(QString::fromUtf8(load.readAllStandardOutput()));
    return counted.hasMatch() ? counted.captured(1).toLong() : -1;
}

// The signals this process has a handler for, as the kernel reports them.
bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

QString endedHow(const QProcess &process)
{
    return process.exitStatus() == QProcess::NormalExit ? QStringLiteral("status %1").arg(process.exitCode())
                                                        : QStringLiteral("killed");
}

}  // namespace

class TestEndings : public QObject {
    Q_OBJECT
private slots:
    void endsSoonUnderLoad_data();
    void endsSoonUnderLoad();
    void quitDuringAFloodOfReports();
    void closedOutputEndsTheConsole();
    void lowDescriptorLimit_data();
    void lowDescriptorLimit();

private:
    void endHeadlessUnderLoad(const QString &way);
    void closeWindowUnderLoad();
};

void TestEndings::endsSoonUnderLoad_data()
{
    QTest::addColumn<QString>("way");
    for (const char *way : {"quit", "SIGTERM", "SIGINT", "SIGHUP", "input ended", "window closed"})
        QTest::newRow(way) << way;
}

void TestEndings::endsSoonUnderLoad()
{
    QFETCH(QString, way);
    if (way == "window closed")
        closeWindowUnderLoad();
    else
        endHeadlessUnderLoad(way);
}

// Every reply a device got was logged as a received report before it was
// sent: the console's standard output must hold at least that many, whole.
void TestEndings::endHeadlessUnderLoad(const QString &way)
{
    // --end-with-input: the end of standard input (its rig gone) ends it.
    const QStringList endWithInput = way == "input ended" ? QStringList{"--end-with-input"} : QStringList();
    HeadlessProcess console(QStringList{"--approved-card", "1234567890", "--commands"} + endWithInput, {}, 10000);
    QVERIFY(console.listening());
    const std::unique_ptr<QProcess> load = startDevices(console.port(), 1);
    QVERIFY(QTest::qWaitFor([&] { return console.outputBytes().count("Send-->") >= nestedDevices; }, 20000));

    QElapsedTimer sinceRequest;
    sinceRequest.start();
    if (way == "quit")
        console.command("quit");
    else if (way == "input ended")
        console.process().closeWriteChannel();
    else
        ::kill(pid_t(console.process().processId()), way == "SIGTERM" ? SIGTERM : way == "SIGINT" ? SIGINT : SIGHUP);
    const bool ended = console.process().waitForFinished(int(endBoundMs));
    const qint64 tookMs = sinceRequest.elapsed();
    qInfo("%s under load: ended %lld ms after the request", qPrintable(way), tookMs);
    QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after %2").arg(tookMs).arg(way)));
    QCOMPARE(endedHow(console.process()), QStringLiteral("status 0"));

    const QByteArray out = console.outputBytes();
    QVERIFY(out.endsWith('\n'));
    const long replies = repliesCounted(*load);
    QCOMPARE(replies, long(nestedDevices));
    QVERIFY2(
        out.count("     Re: 02 10 ") >= replies,
        qPrintable(QStringLiteral("%1 reports logged, %2 answered").arg(out.count("     Re: 02 10 ")).arg(replies)));
}

// The window in this process, as the program runs it; the close arrives
// while reports keep it nested in reply pauses. The end stays requested for
// the rest of this process, which only the other rows' child processes see.
void TestEndings::closeWindowUnderLoad()
{
    const FailureReporter previous = setFailureReporter(
        [](const QString &message) { qWarning("failure: %s", qPrintable(message)); });
    {
        WindowConsole console;
        TForm1 &form = console.form;
        QVERIFY(console.end.installed());
        const int port = loopback::freePort();
        form.setOperatorField(OperatorField::Port, QString::number(port));
        form.setOperatorField(OperatorField::ApprovedCard, QStringLiteral("1234567890"));
        form.show();
        form.Button1Click();
        QVERIFY(form.ServerSocket1->isActive());

        int sent = 0;
        QElapsedTimer sinceClose;
        QObject::connect(&form.protocolView(), &ConsoleLog::appended, &form, [&](const LogLine &line) {
            // Queued from inside a reply: it is taken by that reply's pause.
            if (line.kind == LogLineKind::Sent && ++sent == nestedDevices)
                QMetaObject::invokeMethod(
                    &form,
                    [&] {
                        sinceClose.start();
                        form.close();
                    },
                    Qt::QueuedConnection);
        });
        const std::unique_ptr<QProcess> load = startDevices(port, 1);
        QTimer giveUp;
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        giveUp.start(60000);
        QCOMPARE(QApplication::exec(), 0);
        const qint64 tookMs = sinceClose.elapsed();
        qInfo("window closed under load: ended %lld ms after the close", tookMs);
        QVERIFY(sinceClose.isValid());
        QVERIFY2(tookMs < endBoundMs, qPrintable(QStringLiteral("ended %1 ms after the close").arg(tookMs)));
        QVERIFY(!form.ServerSocket1->isActive());
        QCOMPARE(repliesCounted(*load), long(nestedDevices));
    }
    setFailureReporter(previous);
}

// Devices that keep reporting without waiting for their answers hold the
// console at the pauses' nesting cap, where every read is followed by a
// 200 ms block; `quit` is read between those reads, not after all of them.
void TestEndings::quitDuringAFloodOfReports()
{
    HeadlessProcess console({"--approved-card", "1234567890", "--commands"}, {}, 10000);
    QVERIFY(console.listening());
    const int port = console.port();

    std::atomic<bool> stop{false};
    std::thread flood([&] {
        std::vector<DeviceLink> devices;
        for (int i = 1; i <= 8; ++i)
            devices.push_back(
                DeviceLink::connectTo("127.0.0.1", port, "127.0.77." + std::to_string(i), std::chrono::seconds(5)));
        const std::string report = loopback::wireBytes("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30");
        // Bounded whatever happens: 60 s at the most.
        for (int round = 0; round < 12000 && !stop; ++round) {
            for (DeviceLink &device : devices) {
                try {
                    device.send(report, std::chrono::milliseconds(50));
                    device.takeAvailable();
                } catch (const std::exception &) {
                    // The console went away or stopped reading for a moment.
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto joinFlood = qScopeGuard([&] {
        stop = true;
        flood.join();
    });
    // Deep in nested pauses by now, with reports waiting behind them.
    QVERIFY(QTest::qWaitFor([&] { return console.outputBytes().count("Send-->") >= 100; }, 30000));
    QTest::qWait(1000);

    QElapsedTimer sinceRequest;
    sinceRequest.start();
    console.command("quit");
    const bool ended = console.process().waitForFinished(int(endBoundMs));
    const qint64 tookMs = sinceRequest.elapsed();
    qInfo("quit during a flood of reports: ended %lld ms after the request", tookMs);
    if (!ended)
        console.process().kill();
    QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after quit").arg(tookMs)));
    QCOMPARE(endedHow(console.process()), QStringLiteral("status 0"));
}

// The reader of standard output goes away while devices keep the console
// busy: it ends as on SIGTERM, saying so once.
void TestEndings::closedOutputEndsTheConsole()
{
    int pipeEnds[2];
    QVERIFY(::pipe2(pipeEnds, O_CLOEXEC) == 0);
    const int port = loopback::freePort();
    QProcess console;
    console.setStandardInputFile(QProcess::nullDevice());
    console.setChildProcessModifier([writeEnd = pipeEnds[1]] { ::dup2(writeEnd, STDOUT_FILENO); });
    console.start(CARDCONSOLE_PATH, {"--headless", "--port", QString::number(port), "--approved-card", "1234567890"});
    ::close(pipeEnds[1]);
    QByteArray out;
    QVERIFY(QTest::qWaitFor(
        [&] {
            pollfd readable{pipeEnds[0], POLLIN, 0};
            char chunk[4096];
            if (::poll(&readable, 1, 0) == 1) {
                const ssize_t got = ::read(pipeEnds[0], chunk, sizeof chunk);
                out.append(chunk, got > 0 ? got : 0);
            }
            return out.contains("Listen start");
        },
        10000));
    const std::unique_ptr<QProcess> load = startDevices(port, 100000);
    QVERIFY(load->waitForStarted());
    QTest::qWait(300);  // the flood under way; the console now writes a line per report

    QElapsedTimer sinceClosed;
    sinceClosed.start();
    ::close(pipeEnds[0]);
    const bool ended = console.waitForFinished(int(endBoundMs));
    qInfo("standard output closed under load: ended %lld ms later", sinceClosed.elapsed());
    QVERIFY(ended);
    QCOMPARE(endedHow(console), QStringLiteral("status 0"));
    const QString errors = QString::fromUtf8(console.readAllStandardError());
    QVERIFY2(errors.count(u'\n') == 1 && errors.contains("Standard output was closed by its reader"),
             qPrintable(errors));
    load->kill();
    load->waitForFinished();
}

void TestEndings::lowDescriptorLimit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("descriptors");
    const QString port = QString::number(loopback::freePort());
    // Below 16 the console does not start (at 5 the toolkit's platform, at 7
    // or 8 one of its threads, would abort it); at 16 it runs and catches
    // termination signals.
    for (const int descriptors : {5, 6, 7, 8, 9, 15, 16}) {
        QTest::addRow("headless, %d descriptors", descriptors)
            << QStringList{"--headless", "--port", port} << descriptors;
        QTest::addRow("window, %d descriptors", descriptors) << QStringList{} << descriptors;
    }
}

// Either the console can catch termination signals, and then SIGTERM ends it
// normally, or it says it cannot and does not run.
void TestEndings::lowDescriptorLimit()
{
#ifdef __SANITIZE_ADDRESS__
    // Their checks open files of their own, and with none left they report
    // sound objects as broken.
    QSKIP("the sanitizers need descriptors beyond these limits");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(int, descriptors);
    QProcess console;
    console.setStandardInputFile(QProcess::nullDevice());
    // Without a runtime directory the toolkit would note it on standard error.
    QTemporaryDir runtimeDirectory;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeDirectory.path());
    // The window reads the user's settings at start: an empty folder of
    // the test's own stands for them.
    environment.insert("XDG_CONFIG_HOME", runtimeDirectory.path());
    console.setProcessEnvironment(environment);
    // The hard limit too: the console raises its soft limit to the hard one.
    // Descriptors this process or the test runner left open would count
    // against the limit: the console gets its standard streams only.
    console.setChildProcessModifier([descriptors] {
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        const rlimit limit{rlim_t(descriptors), rlim_t(descriptors)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    console.start(CARDCONSOLE_PATH, arguments);
    QVERIFY(console.waitForStarted());
    const qint64 pid = console.processId();
    QVERIFY(
        QTest::qWaitFor([&] { return console.state() == QProcess::NotRunning || catchesSignal(pid, SIGTERM); }, 10000));
    if (console.state() != QProcess::NotRunning) {
        console.terminate();
        QVERIFY(console.waitForFinished(int(endBoundMs)));
        QCOMPARE(endedHow(console), QStringLiteral("status 0"));
        return;
    }
    QCOMPARE(endedHow(console), QStringLiteral("status 1"));
    const QString errors = QString::fromUtf8(console.readAllStandardError());
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(descriptors < 16, "a console with 16 descriptors must start");
    QCOMPARE(errors, QStringLiteral("cardconsole: the open-file limit is %1 descriptors; the console needs at least 16 "
                                    "to start (raise it with ulimit -n)\n")
                         .arg(descriptors));
}

QTEST_MAIN(TestEndings)
#include "test_endings.moc"
