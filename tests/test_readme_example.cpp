// SPDX-License-Identifier: GPL-3.0-or-later
// The README's two Python rigs, taken from README.md as it stands and run
// against the built console: the pytest file with the rig package installed
// (RIG_PYTHON, the venv the python_package fixture made), and the raw JSON
// lines one with Debian's python3 and a cardsim device. So neither can rot
// unnoticed.
//
// The raw rig reads the console's path and port from CARDCONSOLE and
// CARDCONSOLE_PORT, defaulting to what the README's reader has (the program
// scripts/run.sh builds, port 8111); the package reads CARDCONSOLE too. This
// test sets those variables and leaves the text untouched: it runs exactly
// what a reader copies, yet on a free port and with the program of this build.
#include <QtTest>

#include "support/loopback.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {

// Every ```python block, in order.
QStringList pythonBlocksOf(const QString &markdownPath)
{
    QFile file(markdownPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression block(QStringLiteral("^```python\\n(.*?)^```"),
                                   QRegularExpression::DotMatchesEverythingOption
                                       | QRegularExpression::MultilineOption);
    QStringList blocks;
    for (const QRegularExpressionMatch &match : block.globalMatch(QString::fromUtf8(file.readAll())))
        blocks << match.captured(1);
    return blocks;
}

// The README holds the pytest rig first, then the raw one.
enum ReadmeRig { PytestRig, RawRig, rigCount };

// A rig, with the consoles it starts, as one process group, so a failed run
// can end them all.
class Rig {
public:
    Rig(const QString &python, const QStringList &arguments, const QString &workingDirectory,
        const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(workingDirectory);
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.start(python, arguments);
        if (m_process.waitForStarted())
            m_group = pid_t(m_process.processId());
    }
    ~Rig()
    {
        if (m_group > 0)
            ::kill(-m_group, SIGKILL);
        m_process.waitForFinished();
    }
    bool started() const { return m_group > 0; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    pid_t m_group = 0;
};

QProcessEnvironment rigEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CARDCONSOLE"), QStringLiteral(CARDCONSOLE_PATH));
    environment.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    return environment;
}

// A README block saved as a file of the given name in `folder`.
QString savedBlock(const QTemporaryDir &folder, ReadmeRig rig, const QString &name)
{
    const QStringList blocks = pythonBlocksOf(QStringLiteral(SOURCE_DIR "/README.md"));
    if (blocks.size() != rigCount)
        return {};
    QFile script(folder.filePath(name));
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(blocks[rig].toUtf8());
    return script.fileName();
}

// A device that answers a poll with fixed bytes, connected once the console
// listens (cardsim does not retry a refused connection, so neither do we
// wait blindly: each try either says it connected or ends).
bool connectDevice(QProcess &device, int port, const QString &pollAnswer)
{
    // All tries together: the rig starts listening within a few seconds.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        device.start(QStringLiteral(CARDSIM_PATH),
                     {"--port", QString::number(port), "--id", "07", "--answer-poll", pollAnswer, "listen"});
        if (!device.waitForStarted())
            return false;
        QString said;
        (void)QTest::qWaitFor(
            [&] {
                said += QString::fromUtf8(device.readAllStandardError());
                return said.contains("connected as device") || device.state() == QProcess::NotRunning;
            },
            int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (said.contains("connected as device"))
            return true;
        if (device.state() != QProcess::NotRunning) {
            device.kill();
            device.waitForFinished();
            return false;
        }
        QTest::qWait(100);
    }
    return false;
}

}  // namespace

class TestReadmeExample : public QObject {
    Q_OBJECT
private slots:
    void pytestRigPasses();
    void rawRigPollsADevice();
};

void TestReadmeExample::pytestRigPasses()
{
    QTemporaryDir folder;
    const QString script = savedBlock(folder, PytestRig, QStringLiteral("test_rig.py"));
    QVERIFY2(!script.isEmpty(), "README.md does not hold its two ```python blocks");

    Rig rig(QStringLiteral(RIG_PYTHON), {"-m", "pytest", "-p", "no:cacheprovider", "test_rig.py"}, folder.path(),
            rigEnvironment());
    QVERIFY2(rig.started(), RIG_PYTHON " did not start");
    const bool finished = rig.process().waitForFinished(60000);
    const QString printed = QString::fromUtf8(rig.process().readAllStandardOutput()
                                              + rig.process().readAllStandardError());
    QVERIFY2(finished, qPrintable("the rig did not end within 60 s; it said: " + printed));
    QVERIFY2(rig.process().exitStatus() == QProcess::NormalExit && rig.process().exitCode() == 0, qPrintable(printed));
    QVERIFY2(printed.contains(QRegularExpression("\\b1 passed\\b")), qPrintable(printed));
}

void TestReadmeExample::rawRigPollsADevice()
{
    QTemporaryDir folder;
    const QString script = savedBlock(folder, RawRig, QStringLiteral("rig.py"));
    QVERIFY2(!script.isEmpty(), "README.md does not hold its two ```python blocks");

    const int port = loopback::freePort();
    QProcessEnvironment environment = rigEnvironment();
    environment.insert(QStringLiteral("CARDCONSOLE_PORT"), QString::number(port));
    // Debian's own Python: what a clean Debian 12 machine has.
    Rig rig(QStringLiteral("/usr/bin/python3"), {script}, QStringLiteral(SOURCE_DIR), environment);
    QVERIFY2(rig.started(), "python3 did not start");
    QProcess device;
    // What the device answers, as the bytes it sends back to the poll.
    const bool connected = connectDevice(device, port, QStringLiteral("02 05 30 37 52 35 30"));
    const bool finished = connected && rig.process().waitForFinished(20000);
    const QString printed = QString::fromUtf8(rig.process().readAllStandardOutput());
    const QString complaints = QString::fromUtf8(rig.process().readAllStandardError());
    device.terminate();
    device.waitForFinished();

    QVERIFY2(connected, qPrintable("no device could connect; the rig said: " + complaints));
    QVERIFY2(finished, qPrintable("the rig did not end; it said: " + printed + complaints));
    QCOMPARE(rig.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(rig.process().exitCode() == 0, qPrintable(complaints));
    QCOMPARE(printed, QStringLiteral("device answered 02053037523530\n"));
}

QTEST_GUILESS_MAIN(TestReadmeExample)
#include "test_readme_example.moc"
