// Command lines on standard input have a bound: a line longer than 64 KiB is
// refused with one short line, the rest of it up to its newline is dropped,
// and devices are served all the while.
#include <QtTest>

#include "headless_commands.h"
#include "support/console_fixture.h"
#include "support/headless_process.h"

#include <QProcess>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype longestLine = 65536;

// What each refusal says, in short: "unknown NAME" for an unknown command
// (long names by their length), "too long" for the cap's error.
QString summary(const QString &error)
{
    const QString unknown = QStringLiteral("unknown command '");
    if (error.startsWith(unknown)) {
        const QString name = error.mid(unknown.size()).section(u'\'', 0, 0);
        return QStringLiteral("unknown ") + (name.size() <= 16 ? name : QStringLiteral("<%1 bytes>").arg(name.size()));
    }
    if (error.contains(QString::number(longestLine)) && error.size() < 200)
        return QStringLiteral("too long");
    return error.left(80);
}

// Standard input replaced by a pipe this test writes into.
class PipedStandardInput {
public:
    PipedStandardInput()
    {
        int ends[2];
        if (::pipe(ends) < 0)
            qFatal("no pipe");
        ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);  // every case fits: writes never block
        m_saved = ::dup(STDIN_FILENO);
        ::dup2(ends[0], STDIN_FILENO);
        ::close(ends[0]);
        m_writeEnd = ends[1];
    }
    ~PipedStandardInput()
    {
        closeWriteEnd();
        ::dup2(m_saved, STDIN_FILENO);
        ::close(m_saved);
    }
    // Writes the bytes, then lets the event loop run until they are read.
    void write(const QByteArray &bytes)
    {
        if (::write(m_writeEnd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            qFatal("short write");
        (void)QTest::qWaitFor([] {
            int waiting = 0;
            ::ioctl(STDIN_FILENO, FIONREAD, &waiting);
            return waiting == 0;
        });
    }
    void closeWriteEnd()
    {
        if (m_writeEnd >= 0)
            ::close(m_writeEnd);
        m_writeEnd = -1;
    }

private:
    int m_saved = -1;
    int m_writeEnd = -1;
};

long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

}  // namespace

class TestCommandInput : public QObject {
    Q_OBJECT
private slots:
    void linesAtAndBeyondTheCap_data();
    void linesAtAndBeyondTheCap();
    void endlessLineWhileADeviceReports_data();
    void endlessLineWhileADeviceReports();
};

void TestCommandInput::linesAtAndBeyondTheCap_data()
{
    const QByteArray atCap(longestLine, 'a');
    QTest::addColumn<QList<QByteArray>>("pieces");  // each written once the one before was read
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("a line at the cap runs")
        << QList<QByteArray>{atCap + "\nm1\n"} << QStringList{"unknown <65536 bytes>", "unknown m1"};
    QTest::newRow("at the cap before CR LF")
        << QList<QByteArray>{atCap + "\r\nm1\r\n"} << QStringList{"unknown <65536 bytes>", "unknown m1"};
    QTest::newRow("one byte over") << QList<QByteArray>{atCap + "b\nm1\n"} << QStringList{"too long", "unknown m1"};
    QTest::newRow("over the cap across reads, the rest dropped up to its newline")
        << QList<QByteArray>{"m1\nxx", atCap, " m2\nm3 ", QByteArray(100000, 'c'), "m4\nm5\n"}
        << QStringList{"unknown m1", "too long", "too long", "unknown m5"};
    QTest::newRow("two long lines in one read")
        << QList<QByteArray>{atCap + "b\n" + atCap + "c\nm1\n"} << QStringList{"too long", "too long", "unknown m1"};
    QTest::newRow("a long line ended by the end of the input") << QList<QByteArray>{"m1\n" + atCap + "b"}
                                                               << QStringList{"unknown m1", "too long"};
    QTest::newRow("a short last line without newline still runs") << QList<QByteArray>{"m1\nm2"}
                                                                   << QStringList{"unknown m1", "unknown m2"};
}

void TestCommandInput::linesAtAndBeyondTheCap()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, errors);
    PipedStandardInput input;
    ConsoleFixture console;
    QStringList refused;
    HeadlessCommands commands(console.form.session(), [&](const QString &why) { refused << summary(why); }, [](const QStringList &, const QString &) {});
    for (const QByteArray &piece : pieces)
        input.write(piece);
    input.closeWriteEnd();
    QTRY_COMPARE(refused, errors);
    QTest::qWait(50);
    QCOMPARE(refused, errors);
}

void TestCommandInput::endlessLineWhileADeviceReports_data()
{
    QTest::addColumn<qint64>("lineBytes");
    QTest::newRow("32 MiB") << (qint64(32) << 20);
    QTest::newRow("256 MiB") << (qint64(256) << 20);
}

// The console as a process, a real tool pouring one line without a newline
// into its standard input as fast as it can, while a device reports cards.
void TestCommandInput::endlessLineWhileADeviceReports()
{
    QFETCH(qint64, lineBytes);
    QProcess writer;
    HeadlessProcess console({"--commands", "--approved-card", "1234567890"},
                            [&writer](QProcess &process) { writer.setStandardOutputProcess(&process); });
    QVERIFY(console.listening());
    DeviceLink device = loopback::connectDevice(console.port());
    const qint64 pid = console.process().processId();
    const long residentAtStart = residentKb(pid);
    long residentPeak = residentAtStart;
    const auto idle = [&] {
        residentPeak = std::max(residentPeak, residentKb(pid));
        loopback::turnEventLoop();
    };

    writer.start("/bin/sh", {"-c", "printf bogus; head -c \"$0\" /dev/zero | tr '\\000' x; printf '\\nlist\\n'", QString::number(lineBytes)});
    QVERIFY(writer.waitForStarted());
    QElapsedTimer running;
    running.start();
    int reports = 0;
    qint64 slowestAnswerMs = 0;
    std::string answers;
    // Reports go on until the console has taken the whole line and run the
    // command after it.
    bool listed = false;
    while (!(listed = console.output().contains("[list] count 1")) && running.elapsed() < 60000) {
        QElapsedTimer sinceReport;
        sinceReport.start();
        device.send(loopback::wireBytes("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30"));
        ++reports;
        answers += device.receive(8, 5s, idle);
        slowestAnswerMs = std::max(slowestAnswerMs, sinceReport.elapsed());
        // Each answer is followed by the console's 200 ms pause, in which it
        // reads little; leave it time to read.
        QTest::qWait(300);
    }
    const qint64 pouredMs = running.elapsed();
    const QString errors = console.errors();
    qInfo("%lld bytes taken and the next command run after %lld ms; %d reports, the slowest answered after %lld ms; resident %ld kB at start, %ld kB at most",
          lineBytes, pouredMs, reports, slowestAnswerMs, residentAtStart, residentPeak);
    writer.kill();
    console.process().kill();
    writer.waitForFinished();
    console.process().waitForFinished();

    QVERIFY(reports > 0);
    std::string approvals;
    for (int i = 0; i < reports; ++i)
        approvals += loopback::wireBytes("02 06 30 31 46 31 37 30");
    QCOMPARE(answers, approvals);
    QVERIFY2(slowestAnswerMs <= 1000, qPrintable(QString::number(slowestAnswerMs)));
    QVERIFY2(residentPeak - residentAtStart < 16 * 1024, qPrintable(QString::number(residentPeak - residentAtStart)));
    QVERIFY(listed);
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.size() < 200 && errors.contains(" error: ") && errors.contains("65536"), qPrintable(errors.left(200)));
}

QTEST_MAIN(TestCommandInput)
#include "test_command_input.moc"
