// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outside tools the capture tests use: scapy (through make_capture.py)
// writes pcap files from a description typed by hand, and tshark reads them.
// Neither shares code with the console or cardsim, so what they write and
// read is a reference, not an echo.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace capture_tools {

// Debian's own interpreter: the one python3-scapy is installed for, whatever
// python3 comes first on the PATH.
inline const QString python = QStringLiteral("/usr/bin/python3");

struct Run {
    int exitCode = -1;
    QString out, err;
};

// `inChild`, when given, runs in the child before the program starts (a
// resource limit, say).
inline Run run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
               int timeoutMs = 60000, const std::function<void()> &inChild = {})
{
    QProcess process;
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted()) {
        result.err = program + QStringLiteral(" did not start: ") + process.errorString();
        return result;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = program + QStringLiteral(" did not finish");
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Writes the capture `description` asks for (see make_capture.py) to path,
// with the link type raw, ether or cooked. Returns what went wrong, or nothing.
inline QString makeCapture(const QString &path, const QString &description, const QString &link = QStringLiteral("raw"))
{
    const Run made = run(python, {QStringLiteral(SOURCE_DIR "/tests/support/make_capture.py"), path, link},
                         description.toUtf8());
    return made.exitCode == 0 ? QString() : QStringLiteral("make_capture.py: ") + made.err;
}

}  // namespace capture_tools
