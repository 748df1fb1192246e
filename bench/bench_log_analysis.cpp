// Find and filter over a large log in a log view (offscreen): the time to
// the full count of matches and to the full filter, and the event loop's
// worst stall meanwhile, measured by a zero timer in the same loop. The log
// is a device stream as the Protocol View keeps it: a card report received,
// the answer sent, now and then a connection line.
//   bench_log_analysis [--quick]
#include "console_log.h"
#include "line_filter.h"
#include "log_find_bar.h"
#include "log_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <string>

namespace {

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Run {
    double ms;       // to the end, on the clock
    double stallMs;  // the longest gap between two ticks of a zero timer
    double stallCpuMs;  // of which this thread ran on the processor
    double cpuMs;    // the processor time taken meanwhile: on a busy machine
                     // the clock's figures include other programs' turns
};

// Runs the loop until `done`.
template <typename Done>
Run runUntil(Done &&done)
{
    const std::clock_t cpuStart = std::clock();
    QElapsedTimer clock, sinceTick;
    clock.start();
    sinceTick.start();
    qint64 worstNs = 0, worstCpuNs = 0;
    qint64 cpuAtTick = threadCpuNs();
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 cpuNow = threadCpuNs();
        if (sinceTick.nsecsElapsed() > worstNs) {
            worstNs = sinceTick.nsecsElapsed();
            worstCpuNs = cpuNow - cpuAtTick;
        }
        cpuAtTick = cpuNow;
        sinceTick.start();
        if (done())
            QCoreApplication::exit();
    });
    tick.start();
    QCoreApplication::exec();
    return {double(clock.nsecsElapsed()) / 1e6, double(worstNs) / 1e6, double(worstCpuNs) / 1e6,
            double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC};
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The toolkit's notes about a machine without a desktop session are not
    // figures; what goes wrong still reaches standard error.
    static const QtMessageHandler toolkitHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (type != QtCriticalMsg && type != QtFatalMsg)
            return;
        if (toolkitHandler)
            toolkitHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const long pairs = quick ? 20'000 : 4'000'000;

    LogView view;
    view.resize(900, 600);
    const std::string report("\x02\x10\x30\x31\x41\x31\x32\x33\x34\x35\x36\x37\x38\x39\x30\x31\x58\x58", 18);
    const std::string answer("\x02\x06\x30\x31\x59\x03\x4E\x41", 8);
    for (long i = 0; i < pairs; ++i) {
        const QString address = QStringLiteral("10.0.%1.%2").arg(i / 250 % 40).arg(i % 250 + 1);
        if (i % 1000 == 0)
            view.log().appendLine(QStringLiteral("Client Connected ") + address);
        view.log().appendFrame(LogLineKind::Received, report, {address, int(i % 250)});
        view.log().appendFrame(LogLineKind::Sent, answer, {address, int(i % 250)});
    }
    QCoreApplication::processEvents();
    const double megabytes = double(view.store().memoryUsed()) / 1e6;
    std::printf("find and filter (%lld lines, %.0f MB held)\n", static_cast<long long>(view.store().size()), megabytes);

    view.openFind();
    view.findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"))->setText(QStringLiteral("0210"));
    const Run find = runUntil([&] { return !view.findResults().scanning(); });
    std::printf("  find \"0210\", to full count  %9.0f ms  (cpu %.0f ms, %lld matches)  worst stall %6.1f ms (cpu %.1f ms)\n",
                find.ms, find.cpuMs, static_cast<long long>(view.findResults().count()), find.stallMs, find.stallCpuMs);
    view.closeFind();

    view.setFilter(LineFilter::device(QStringLiteral("10.0.3.7")));
    const Run filter = runUntil([&] { return !view.filteredLines().scanning(); });
    std::printf("  filter by device, full      %9.0f ms  (cpu %.0f ms, %zu lines)  worst stall %6.1f ms (cpu %.1f ms)\n",
                filter.ms, filter.cpuMs, view.filteredLines().lines().size(), filter.stallMs, filter.stallCpuMs);
    // Half the log shown: the view takes millions of lines into its rows.
    view.setFilter(LineFilter{LineFilter::Kind::Received, {}});
    const Run received = runUntil([&] { return !view.filteredLines().scanning(); });
    std::printf("  filter received, full       %9.0f ms  (cpu %.0f ms, %zu lines)  worst stall %6.1f ms (cpu %.1f ms)\n",
                received.ms, received.cpuMs, view.filteredLines().lines().size(), received.stallMs, received.stallCpuMs);
    QElapsedTimer showAll;
    showAll.start();
    view.setFilter(std::nullopt);
    std::printf("  Show All                    %9.1f ms\n", double(showAll.nsecsElapsed()) / 1e6);
    return 0;
}
