// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `cardconsole --headless` as a real process listening on a free port: what
// it writes is gathered as it comes, command lines go to its standard input,
// and it is killed when the test is done with it. Needs CARDCONSOLE_PATH.

#include "support/loopback.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringDecoder>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

// Starts a console on a free port, `start(port)` returning its process, until
// `listening()` holds. A console that ended before it listened lost its port
// to another test process and is started again on another; one that neither
// listens nor ends is not waited for again. All tries together end within
// `limitMs`. Returns the port it listens on, or 0.
inline int startOnFreePort(const std::function<QProcess &(int port)> &start, const std::function<bool()> &listening,
                           int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    for (int attempt = 0; attempt < 10 && !deadline.hasExpired(); ++attempt) {
        const int port = loopback::freePort();
        QProcess &process = start(port);
        (void)QTest::qWaitFor([&] { return listening() || process.state() == QProcess::NotRunning; },
                              int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (listening())
            return port;
        if (process.state() != QProcess::NotRunning)
            return 0;
    }
    return 0;
}

class HeadlessProcess {
public:
    // Runs on each process before it starts: its environment, its channels.
    using Preparation = std::function<void(QProcess &)>;

    // `--headless --port N` and `extraArguments`, on a free port (see
    // startOnFreePort); listening() tells whether it said "Listen start"
    // within `listenTimeoutMs`.
    explicit HeadlessProcess(const QStringList &extraArguments = {}, const Preparation &prepare = {},
                             int listenTimeoutMs = 10000)
    {
        const auto start = [&](int port) -> QProcess & {
            m_port = port;
            m_process = std::make_unique<QProcess>();
            m_output.clear();
            m_outputBytes.clear();
            m_errors.clear();
            m_taken.clear();
            m_decoder = QStringDecoder(QStringDecoder::Utf8);
            if (prepare)
                prepare(*m_process);
            m_process->start(CARDCONSOLE_PATH,
                             QStringList{"--headless", "--port", QString::number(m_port)} + extraArguments);
            return *m_process;
        };
        m_listening = startOnFreePort(
                          start, [&] { return output().contains("Listen start"); }, listenTimeoutMs)
                   != 0;
    }
    ~HeadlessProcess()
    {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }
    HeadlessProcess(const HeadlessProcess &) = delete;
    HeadlessProcess &operator=(const HeadlessProcess &) = delete;

    bool listening() const { return m_listening; }
    int port() const { return m_port; }
    QString portText() const { return QString::number(m_port); }
    QProcess &process() { return *m_process; }

    // Everything written to standard output so far, as bytes and as text.
    QByteArray outputBytes()
    {
        collectOutput();
        return m_outputBytes;
    }
    QString output()
    {
        collectOutput();
        return m_output;
    }
    // Everything written to standard error so far.
    QString errors()
    {
        m_errors += QString::fromUtf8(m_process->readAllStandardError());
        return m_errors;
    }

    // Writes one command line (or several, separated by '\n').
    void command(const QString &line) { m_process->write(line.toUtf8() + '\n'); }

    // Waits for a line of standard output containing `text` that no earlier
    // call returned; returns it, or an empty string after the time.
    QString awaitLine(const QString &text, int timeoutMs = 5000)
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString &line : output().split(u'\n')) {
                    if (line.contains(text) && !m_taken.contains(line)) {
                        found = line;
                        m_taken << line;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    // Sends SIGTERM; the exit status, or -1 when it did not end normally
    // within the time.
    int terminate(int timeoutMs = 5000)
    {
        m_process->terminate();
        if (!m_process->waitForFinished(timeoutMs))
            return -1;
        output();
        errors();
        return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    }

private:
    void collectOutput()
    {
        const QByteArray arrived = m_process->readAllStandardOutput();
        m_outputBytes += arrived;
        m_output += m_decoder(arrived);  // keeps a character split across reads
    }

    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    bool m_listening = false;
    QByteArray m_outputBytes;
    QString m_output;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_errors;
    QStringList m_taken;
};
