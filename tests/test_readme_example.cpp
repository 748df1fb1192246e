// The README's Python rig, taken from README.md as it stands and run with
// python3 against the built console and a cardsim device, so the example
// cannot rot unnoticed.
//
// The example reads the console's path and port from CARDCONSOLE and
// CARDCONSOLE_PORT, defaulting to what the README's reader has (the program
// scripts/run.sh builds, port 8111). This test sets those two variables and
// leaves the text untouched: it runs exactly what a reader copies, yet on a
// free port and with the program of this build.
#include <QtTest>

#include "support/loopback.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {

QString pythonBlockOf(const QString &markdownPath)
{
    QFile file(markdownPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression block(QStringLiteral("^```python\\n(.*?)^```"),
                                   QRegularExpression::DotMatchesEverythingOption | QRegularExpression::MultilineOption);
    return block.match(QString::fromUtf8(file.readAll())).captured(1);
}

// The rig and the console it starts form one process group, so a failed
// run can end both.
class Rig {
public:
    Rig(const QString &script, int port)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CARDCONSOLE"), QStringLiteral(CARDCONSOLE_PATH));
        environment.insert(QStringLiteral("CARDCONSOLE_PORT"), QString::number(port));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(QStringLiteral(SOURCE_DIR));
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.start(QStringLiteral("python3"), {script});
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

// A device that answers a poll with fixed bytes, connected once the console
// listens (cardsim does not retry a refused connection, so neither do we
// wait blindly: each try either says it connected or ends).
bool connectDevice(QProcess &device, int port, const QString &pollAnswer)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        device.start(QStringLiteral(CARDSIM_PATH),
                     {"--port", QString::number(port), "--id", "07", "--answer-poll", pollAnswer, "listen"});
        if (!device.waitForStarted())
            return false;
        QString said;
        const bool connected = QTest::qWaitFor([&] {
            said += QString::fromUtf8(device.readAllStandardError());
            return said.contains("connected as device") || device.state() == QProcess::NotRunning;
        }, 5000);
        if (connected && said.contains("connected as device"))
            return true;
        device.waitForFinished();
        QTest::qWait(100);
    }
    return false;
}

}  // namespace

class TestReadmeExample : public QObject {
    Q_OBJECT
private slots:
    void pythonRigPollsADevice();
};

void TestReadmeExample::pythonRigPollsADevice()
{
    const QString example = pythonBlockOf(QStringLiteral(SOURCE_DIR "/README.md"));
    QVERIFY2(!example.isEmpty(), "README.md has no ```python block");
    QTemporaryDir folder;
    QFile script(folder.filePath("rig.py"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(example.toUtf8());
    script.close();

    const int port = loopback::freePort();
    Rig rig(script.fileName(), port);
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
