// SPDX-License-Identifier: GPL-3.0-or-later
// The headless console's standard output never holds the devices: a reader
// that stops reading leaves the console answering, up to a bound of lines
// kept for it; at the bound the devices wait instead (nothing is dropped)
// while commands and signals are still taken; and the end comes within a
// second whatever the reader does, saying what it did not take.
#include <QtTest>

#include "support/headless_process.h"
#include "support/loopback.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace loopback;

namespace {

// The requirement is one second; slow CI machines get some slack.
constexpr qint64 endBoundMs = 3000;
// What the console may keep for its reader (32 MiB), and the rest of the
// program, with room to spare. A sanitized console also keeps freed memory
// in AddressSanitizer's quarantine (256 MB at most) and its shadow.
#ifdef __SANITIZE_ADDRESS__
constexpr double residentLimitMb = 160 + 256 + 160;
#elif defined(__SANITIZE_THREAD__)
// ThreadSanitizer keeps four bytes of shadow beside each byte in use.
constexpr double residentLimitMb = 160 * 5;
#else
constexpr double residentLimitMb = 160;
#endif

// A console whose standard output is a pipe this test reads only when it
// chooses to.
class UnreadConsole {
public:
    explicit UnreadConsole(const QStringList &arguments)
    {
        if (::pipe2(m_pipe, O_CLOEXEC) != 0)
            qFatal("no pipe: %s", std::strerror(errno));
        const auto start = [&](int port) -> QProcess & {
            process.setChildProcessModifier([writeEnd = m_pipe[1]] { ::dup2(writeEnd, STDOUT_FILENO); });
            process.start(CARDCONSOLE_PATH, QStringList{"--headless", "--port", QString::number(port)} + arguments);
            return process;
        };
        m_port = startOnFreePort(
            start, [&] { return readSome(4096), m_output.contains("Listen start"); }, 10000);
        m_listening = m_port != 0;
        ::close(m_pipe[1]);
    }
    ~UnreadConsole()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        ::close(m_pipe[0]);
    }

    bool listening() const { return m_listening; }
    int port() const { return m_port; }
    QByteArray &output() { return m_output; }

    // Takes what the pipe holds now, at most `limit` bytes.
    qsizetype readSome(qsizetype limit)
    {
        qsizetype taken = 0;
        char chunk[65536];
        while (taken < limit) {
            pollfd readable{m_pipe[0], POLLIN, 0};
            if (::poll(&readable, 1, 0) != 1)
                break;
            const ssize_t got = ::read(m_pipe[0], chunk, std::min<qsizetype>(sizeof chunk, limit - taken));
            if (got <= 0)
                break;
            m_output.append(chunk, got);
            taken += got;
        }
        return taken;
    }

    double residentMb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        }
        return -1;
    }

    QProcess process;

private:
    int m_pipe[2] = {-1, -1};
    int m_port = 0;
    bool m_listening = false;
    QByteArray m_output;
};

// Streams from `device` until the console has taken nothing for a second:
// the bound is full and the devices wait. Returns the bytes it took.
qint64 streamUntilHeld(DeviceLink &device)
{
    const std::string stream(64 * 1024, 'A');
    qint64 sent = 0;
    QElapsedTimer sinceLastTaken;
    sinceLastTaken.start();
    QElapsedTimer overall;
    overall.start();
    while (sinceLastTaken.elapsed() < 1000) {
        if (overall.elapsed() > 60000)
            return -1;  // the console kept reading for a minute
        const ssize_t took = ::send(device.descriptor(), stream.data(), stream.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (took > 0) {
            sent += took;
            sinceLastTaken.restart();
        } else {
            QTest::qWait(10);
        }
    }
    return sent;
}

qint64 receivedBytesIn(const QByteArray &jsonLines)
{
    qint64 bytes = 0;
    for (const QByteArray &line : jsonLines.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value("kind") == QLatin1String("received"))
            bytes += object.value("bytes").toString().size() / 2;
    }
    return bytes;
}

}  // namespace

class TestStandardOutput : public QObject {
    Q_OBJECT
private slots:
    void unreadOutputLeavesTheDevicesAnswered();
    void anAnswersLinesGoOutBeforeItsPause();
    void aFullBoundHoldsTheDevicesAndLosesNothing();
    void statsWaitForTheReader();
    void quitBehindAWaitingTableEndsTheConsole();
};

// Far more than a pipe holds, all answered; the end within a second, with
// one line that says what the reader never took.
void TestStandardOutput::unreadOutputLeavesTheDevicesAnswered()
{
    UnreadConsole console({"--approved-card", "1234567890", "--pacing", "device", "--json"});
    QVERIFY(console.listening());
    QProcess load;
    load.start(CARDSIM_PATH, {"--port", QString::number(console.port()), "--timeout", "10000", "load", "--devices",
                              "100", "--reports", "5"});
    QVERIFY(load.waitForFinished(60000));
    const QString counted = QString::fromUtf8(load.readAllStandardOutput());
    QVERIFY2(counted.contains("replies 500, wrong 0, missing 0"), qPrintable(counted));
    QCOMPARE(load.exitCode(), 0);

    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(console.process.processId()), SIGTERM);
    QVERIFY(console.process.waitForFinished(int(endBoundMs)));
    qInfo("SIGTERM with standard output unread: ended %lld ms later", sinceSignal.elapsed());
    QCOMPARE(console.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.process.exitCode(), 0);
    const QString errors = QString::fromUtf8(console.process.readAllStandardError());
    const QRegularExpression told(QStringLiteral(
        "^cardconsole: [0-9,]+ lines \\([0-9,]+ bytes\\) of standard output were not written: its reader did not take "
        "them within 0.5 s\n$"));
    QVERIFY2(told.match(errors).hasMatch(), qPrintable(errors));
}

// Lines are handed to the writer a turn at a time, and before the pause
// after a send blocks the console: a second report sent as soon as the
// first is answered waits out that pause, and the first answer's lines are
// on standard output before the second answer comes.
void TestStandardOutput::anAnswersLinesGoOutBeforeItsPause()
{
    HeadlessProcess console({"--approved-card", "1234567890"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port(), "127.0.0.2");
    const std::string report = wireBytes("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30");
    device.send(report);
    QCOMPARE(receive(device, 8).size(), std::size_t(8));
    device.send(report);
    bool sentLineFirst = false;
    const std::string second = device.receive(8, 5s, [&] {
        turnEventLoop();
        sentLineFirst = sentLineFirst || console.output().contains("Send-->: 02 06 30 31 46 31 37 30");
    });
    QCOMPARE(second.size(), std::size_t(8));
    QVERIFY2(sentLineFirst, qPrintable(console.output()));
}

// A device that streams while nobody reads: the console stops reading it
// once the bound is full (its sends stall), stays within its memory, still
// takes commands, and once the reader reads, every byte the device sent is
// in the output.
void TestStandardOutput::aFullBoundHoldsTheDevicesAndLosesNothing()
{
    UnreadConsole console({"--json", "--commands"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port(), "127.0.0.2");
    const qint64 sent = streamUntilHeld(device);
    QVERIFY2(sent >= 0, "the console kept reading for a minute");
    qInfo("the console stopped reading after %lld bytes; resident %.1f MB", sent, console.residentMb());
    // 32 MiB of lines are more than 4 MiB of device bytes in JSON.
    QVERIFY2(sent > (4 << 20), qPrintable(QString::number(sent)));
    QVERIFY2(console.residentMb() < residentLimitMb, qPrintable(QString::number(console.residentMb())));

    // Commands are still taken while the devices wait; then, as the reader
    // reads, the console reads the device again, and every byte it sent
    // comes out.
    console.process.write("list\n");
    QByteArray &output = console.output();
    QElapsedTimer reading;
    reading.start();
    qint64 received = 0;
    qsizetype parsedUpTo = 0;
    while (!output.contains("\"log\":\"list\"") || received < sent) {
        QVERIFY2(reading.elapsed() < 60000,
                 qPrintable(QStringLiteral("%1 of %2 bytes came out").arg(received).arg(sent)));
        if (console.readSome(1 << 20) == 0)
            QTest::qWait(5);
        const qsizetype lastLineEnd = output.lastIndexOf('\n') + 1;
        received += receivedBytesIn(output.sliced(parsedUpTo, lastLineEnd - parsedUpTo));
        parsedUpTo = lastLineEnd;
    }
    QCOMPARE(received, sent);
    console.process.write("quit\n");
    QVERIFY(console.process.waitForFinished(int(endBoundMs)));
    QCOMPARE(console.process.exitCode(), 0);
}

// The device table goes through the bound like every line: while the
// reader leaves it full (and the devices wait), --stats-every begins no
// table; once the reader has caught up, tables come again.
void TestStandardOutput::statsWaitForTheReader()
{
    UnreadConsole console({"--json", "--stats-every", "1"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port(), "127.0.0.2");
    QVERIFY2(streamUntilHeld(device) >= 0, "the console kept reading for a minute");
    const QDateTime full = QDateTime::currentDateTime();
    QTest::qWait(3500);  // three tables' periods with the bound full
    const QDateTime reading = QDateTime::currentDateTime();
    QByteArray &output = console.output();
    QList<QDateTime> tables;
    QElapsedTimer read;
    read.start();
    qsizetype parsedUpTo = 0;
    while (tables.isEmpty() || tables.last() < reading) {
        QVERIFY2(read.elapsed() < 60000, "no table came once the output was read");
        if (console.readSome(1 << 20) == 0)
            QTest::qWait(5);
        const qsizetype lastLineEnd = output.lastIndexOf('\n') + 1;
        for (const QByteArray &line : output.sliced(parsedUpTo, lastLineEnd - parsedUpTo).split('\n')) {
            if (!line.contains("\"log\":\"stats\""))
                continue;
            const QString time = QJsonDocument::fromJson(line).object().value("time").toString();
            tables << QDateTime::fromString(time, Qt::ISODateWithMs);
        }
        parsedUpTo = lastLineEnd;
    }
    for (const QDateTime &table : std::as_const(tables))
        QVERIFY2(table < full || table >= reading, qPrintable(table.toString(Qt::ISODateWithMs)));
    QVERIFY2(console.residentMb() < residentLimitMb, qPrintable(QString::number(console.residentMb())));
}

// The commands after `stats` wait for its table, and the table for the
// reader; `quit` behind them still ends the console, a second later at most.
void TestStandardOutput::quitBehindAWaitingTableEndsTheConsole()
{
    UnreadConsole console({"--json", "--commands"});
    QVERIFY(console.listening());
    DeviceLink device = connectDevice(console.port(), "127.0.0.2");
    QVERIFY2(streamUntilHeld(device) >= 0, "the console kept reading for a minute");
    QElapsedTimer sinceQuit;
    sinceQuit.start();
    console.process.write("stats\nlist\nquit\n");
    QVERIFY2(console.process.waitForFinished(int(endBoundMs + 1000)),
             "quit behind a table that waits for the reader never ended the console");
    qInfo("quit behind a waiting table: ended %lld ms later", sinceQuit.elapsed());
    QCOMPARE(console.process.exitCode(), 0);
}

QTEST_MAIN(TestStandardOutput)
#include "test_standard_output.moc"
