// SPDX-License-Identifier: GPL-3.0-or-later
// The console window, shown (offscreen), listening, for the wire benchmarks
// in bench_wire. It reports on standard output what only it can see:
//   ready <steady ns>                 first turn of the event loop
//   (--record FILE records Protocol View to FILE meanwhile, --capture FILE
//   records the traffic to FILE as a pcap capture)
//   received <bytes> <ms> <stall ms>  when --expect-bytes were logged: time
//                                     from the first received byte, and the
//                                     event loop's worst stall meanwhile
//   accepted <n> <steady ns>          when --expect-connections were accepted
//   listed <n> <steady ns> <fill ms> <rest ms>
//                                     a refresh tick run at once lists them;
//                                     what it cost, and a tick at rest
//   answered <n> <ms> <stall ms>      each time --expect-answers more frames
//                                     were sent and the console is back in its
//                                     own loop with nothing left to do (every
//                                     handler and pause over): the time from
//                                     the first frame received since the last
//                                     such line, and the event loop's worst
//                                     stall meanwhile
//   (--pacing device paces framed sends per device)
//   (--open-devices opens the devices view at start, as Ctrl+D does;
//   --no-device-statistics leaves the window's device statistics out of the
//   session's events, to measure what they cost: the operator's window has
//   no such option)
#include "Unit1.h"
#include "cockpit.h"
#include "console_log.h"
#include "console_session.h"
#include "device_statistics.h"
#include "event_dispatch.h"
#include "log_recorder.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double millisecondsToRun(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The longest the event loop went without serving a 1 ms timer.
class StallWatch : public QObject {
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double gap = double(m_sinceLast.nsecsElapsed()) / 1e6;
            m_worstMs = std::max(m_worstMs, gap);
            m_sinceLast.restart();
        });
    }
    void start()
    {
        m_worstMs = 0;
        m_sinceLast.start();
        m_timer.start(1);
    }
    double worstMs() const { return m_worstMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_worstMs = 0;
};

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QString port = QStringLiteral("8111"), approvedCard;
    long long expectBytes = 0;
    long long expectAnswers = 0;
    SendPacing pacing = SendPacing::Global;
    int expectConnections = 0;
    bool startOnly = false;
    bool openDevices = false, deviceStatistics = true;
    QString recordPath, capturePath;
    for (int i = 1; i < argc; ++i) {
        const auto next = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
        if (!std::strcmp(argv[i], "--port"))
            port = next();
        else if (!std::strcmp(argv[i], "--approved-card"))
            approvedCard = next();
        else if (!std::strcmp(argv[i], "--expect-bytes"))
            expectBytes = next().toLongLong();
        else if (!std::strcmp(argv[i], "--expect-connections"))
            expectConnections = next().toInt();
        else if (!std::strcmp(argv[i], "--start-only"))
            startOnly = true;
        else if (!std::strcmp(argv[i], "--record"))
            recordPath = next();
        else if (!std::strcmp(argv[i], "--expect-answers"))
            expectAnswers = next().toLongLong();
        else if (!std::strcmp(argv[i], "--pacing"))
            pacing = sendPacingFromName(next()).value_or(SendPacing::Global);
        else if (!std::strcmp(argv[i], "--capture"))
            capturePath = next();
        else if (!std::strcmp(argv[i], "--open-devices"))
            openDevices = true;
        else if (!std::strcmp(argv[i], "--no-device-statistics"))
            deviceStatistics = false;
    }
    setFailureReporter([](const QString &message) { std::fprintf(stderr, "failure: %s\n", qPrintable(message)); });

    TForm1 form(pacing);
    if (!deviceStatistics)
        QObject::disconnect(&form.session().events(), nullptr, &form.cockpit().statistics(), nullptr);
    form.show();
    if (openDevices)
        form.cockpit().openDevices();
    QTimer::singleShot(0, [startOnly] {
        std::printf("ready %lld\n", steadyNanoseconds());
        std::fflush(stdout);
        if (startOnly)
            QCoreApplication::quit();
    });
    if (startOnly)
        return QApplication::exec();

    form.setOperatorField(OperatorField::Port, port);
    form.setOperatorField(OperatorField::ApprovedCard, approvedCard);
    dispatchEvent([&] { form.Button1Click(); });
    // Protocol View recorded to a file, as "Record to File..." does.
    LogRecorder recorder(form.protocolView());
    QString recordError;
    if (!recordPath.isEmpty() && !recorder.start(recordPath, &recordError))
        std::fprintf(stderr, "cannot record: %s\n", qPrintable(recordError));
    // The traffic captured, as "Record Capture..." does.
    if (!capturePath.isEmpty() && !form.session().startCapture(capturePath, &recordError))
        std::fprintf(stderr, "cannot capture: %s\n", qPrintable(recordError));

    StallWatch stalls;
    QElapsedTimer sinceFirstByte;
    long long receivedBytes = 0;
    QObject::connect(&form.protocolView(), &ConsoleLog::appended, [&](const LogLine &line) {
        if (line.kind != LogLineKind::Received || expectBytes <= 0)
            return;
        if (receivedBytes == 0) {
            sinceFirstByte.start();
            stalls.start();
        }
        receivedBytes += qint64(line.bytes.size());
        if (receivedBytes >= expectBytes) {
            std::printf("received %lld %.3f %.3f\n", receivedBytes, double(sinceFirstByte.nsecsElapsed()) / 1e6,
                        stalls.worstMs());
            std::fflush(stdout);
            receivedBytes = 0;
        }
    });

    // Answers: from the first frame received since the last count, until
    // --expect-answers frames more were sent.
    StallWatch answerStalls;
    QElapsedTimer sinceFirstReport;
    long long sentFrames = 0;
    bool counting = false;
    QObject::connect(&form.protocolView(), &ConsoleLog::appended, [&](const LogLine &line) {
        if (expectAnswers <= 0)
            return;
        if (line.kind == LogLineKind::Received && !counting) {
            counting = true;
            sinceFirstReport.start();
            answerStalls.start();
        }
        if (line.kind == LogLineKind::Sent && counting)
            ++sentFrames;
    });
    // Only the outermost loop waits for events: nested runs inside handlers
    // and pauses never get here.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (!counting || sentFrames < expectAnswers)
            return;
        std::printf("answered %lld %.3f %.3f\n", sentFrames, double(sinceFirstReport.nsecsElapsed()) / 1e6,
                    answerStalls.worstMs());
        std::fflush(stdout);
        sentFrames = 0;
        counting = false;
    });

    // Once every device is in, the refresh tick is run by hand and timed:
    // first the one that lists them, then one at rest.
    QTimer acceptWatch;
    QObject::connect(&acceptWatch, &QTimer::timeout, [&] {
        if (form.ServerSocket1->count() < expectConnections)
            return;
        acceptWatch.stop();
        const long long acceptedAt = steadyNanoseconds();
        form.Timer1->stop();
        const double fillTickMs = millisecondsToRun([&] { dispatchEvent([&] { form.Timer1Timer(); }); });
        const long long listedAt = steadyNanoseconds();
        const double restingTickMs = millisecondsToRun([&] { dispatchEvent([&] { form.Timer1Timer(); }); });
        form.Timer1->start();
        std::printf("accepted %d %lld\nlisted %d %lld %.3f %.3f\n", form.ServerSocket1->count(), acceptedAt,
                    form.ServerSocket1->count(), listedAt, fillTickMs, restingTickMs);
        std::fflush(stdout);
    });
    if (expectConnections > 0)
        acceptWatch.start(1);
    return QApplication::exec();
}
