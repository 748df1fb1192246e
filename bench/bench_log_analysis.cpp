// SPDX-License-Identifier: GPL-3.0-or-later
// Find and filter over a large log in a log view (offscreen): the time to
// the full count of matches and to the full filter, and the event loop's
// worst stall meanwhile, measured by a zero timer in the same loop. The log
// is a device stream as the Protocol View keeps it: a card report received,
// the answer sent, now and then a connection line.
// Then the window's Protocol View during a flood of 20 MB/s (1,024-byte
// reads, as the console logs them) while the operator finds, filters,
// scrolls and types: the event loop's gaps, measured by a 1 ms timer, for
// the flood alone and after each of those actions.
//   bench_log_analysis [--quick] [--flood]   --flood: the flood part alone
#include "Unit1.h"
#include "console_log.h"
#include "line_filter.h"
#include "log_find_bar.h"
#include "log_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Run {
    double ms;          // to the end, on the clock
    double stallMs;     // the longest gap between two ticks of a zero timer
    double stallCpuMs;  // of which this thread ran on the processor
    double cpuMs;       // the processor time taken meanwhile: on a busy machine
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

// A device streaming reads of 1,024 bytes at a steady rate into a log, as
// the console's reads append them (a frame line each), from a 1 ms timer
// that appends what is due.
class Flood {
public:
    Flood(ConsoleLog &log, double bytesPerSecond) : m_log(log), m_rate(bytesPerSecond)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { appendDue(); });
    }
    void start()
    {
        m_clock.start();
        m_timer.start(1);
    }
    void stop() { m_timer.stop(); }
    long long bytes() const { return m_bytes; }

private:
    void appendDue()
    {
        const double due = m_rate * double(m_clock.nsecsElapsed()) / 1e9;
        for (; double(m_bytes) < due; m_bytes += qint64(m_read.size()))
            m_log.appendFrame(LogLineKind::Received, m_read, {QStringLiteral("10.0.0.7"), 0});
    }

    ConsoleLog &m_log;
    double m_rate;
    const std::string m_read = std::string(1024, '\x41');
    QTimer m_timer;
    QElapsedTimer m_clock;
    long long m_bytes = 0;
};

// The event loop's gaps: the time between ticks of a 1 ms timer, each put
// down to what the operator did last; beside each, the processor time this
// thread took in it (on a busy machine the clock's gaps include other
// programs' turns).
class LoopGaps {
public:
    struct Gap {
        double ms;
        double cpuMs;
    };
    LoopGaps()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 cpuNow = threadCpuNs();
            m_gaps[m_action].push_back({double(m_sinceTick.nsecsElapsed()) / 1e6, double(cpuNow - m_cpuAtTick) / 1e6});
            m_sinceTick.start();
            m_cpuAtTick = cpuNow;
        });
    }
    void start()
    {
        m_sinceTick.start();
        m_cpuAtTick = threadCpuNs();
        m_timer.start(1);
    }
    // The gaps from now on are the action's.
    void actionDone(std::size_t action) { m_action = action; }
    const std::vector<Gap> &of(std::size_t action) { return m_gaps[action]; }
    // Every gap after the first action.
    std::vector<Gap> withActions() const
    {
        std::vector<Gap> gaps;
        for (const auto &[action, those] : m_gaps) {
            if (action != 0)
                gaps.insert(gaps.end(), those.begin(), those.end());
        }
        return gaps;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_cpuAtTick = 0;
    std::size_t m_action = 0;  // 0: the flood alone
    std::map<std::size_t, std::vector<LoopGaps::Gap>> m_gaps;
};

// The gap at the nearest rank of p percent, by the clock or by the
// processor time taken.
double percentile(const std::vector<LoopGaps::Gap> &gaps, double p, double LoopGaps::Gap::*measure)
{
    if (gaps.empty())
        return 0;
    std::vector<double> values;
    for (const LoopGaps::Gap &gap : gaps)
        values.push_back(gap.*measure);
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::max(1.0, std::ceil(p / 100 * double(values.size()))));
    return values[rank - 1];
}

void printGaps(const char *what, const std::vector<LoopGaps::Gap> &gaps)
{
    std::printf("  %-30s worst gap %6.1f ms (cpu %5.1f ms), p99 %5.1f ms (cpu %5.1f ms)\n", what,
                percentile(gaps, 100, &LoopGaps::Gap::ms), percentile(gaps, 100, &LoopGaps::Gap::cpuMs),
                percentile(gaps, 99, &LoopGaps::Gap::ms), percentile(gaps, 99, &LoopGaps::Gap::cpuMs));
}

void key(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text)
        key(target, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_0 + (c.unicode() - '0'), {},
            QString(c));
}

// What an operator does during the flood, one step after another.
struct Action {
    const char *name;
    std::function<void()> act;
};

void floodWhileTheOperatorWorks(bool quick)
{
    TForm1 form;
    form.show();
    auto *view = form.findChild<LogView *>(QStringLiteral("Memo1"));
    // As an operator analysing the stream has them: times, ASCII and marks.
    view->setColumnOptions({true, false, true, true});
    QLineEdit *query = view->findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery"));
    // A log of some size first: a few seconds of the flood.
    const std::string read(1024, '\x41');
    const long prefill = quick ? 2'000 : 200'000;
    for (long i = 0; i < prefill; ++i)
        form.protocolView().appendFrame(LogLineKind::Received, read, {QStringLiteral("10.0.0.7"), 0});
    QCoreApplication::processEvents();

    const std::vector<Action> actions = {
        {"flood alone", [] {}},
        {"find: Ctrl+F, \"4141\" typed",
         [&] {
             view->setFocus();
             key(view, Qt::Key_F, Qt::ControlModifier);
             typeText(query, QStringLiteral("4141"));
         }},
        {"find: F3 on a match", [&] { key(query, Qt::Key_F3); }},
        {"find: Esc closes", [&] { key(query, Qt::Key_Escape); }},
        {"filter: received frames",
         [&] {
             view->setFilter(LineFilter{LineFilter::Kind::Received, {}, false});
         }},
        {"filter: Show All", [&] { view->setFilter(std::nullopt); }},
        {"scroll: wheel up",
         [&] {
             const QPoint at(40, 40);
             QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(view->viewport(), &wheel);
         }},
        {"scroll: End follows", [&] { key(view, Qt::Key_End, Qt::ControlModifier); }},
        {"type: a key at the end", [&] { typeText(view, QStringLiteral("n")); }},
        {"type: another key", [&] { typeText(view, QStringLiteral("o")); }},
    };
    Flood flood(form.protocolView(), 20e6);
    LoopGaps gaps;
    flood.start();
    gaps.start();
    const int stepMs = quick ? 100 : 800;
    std::size_t next = 1;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (next == actions.size()) {
            QCoreApplication::exit();
            return;
        }
        actions[next].act();
        gaps.actionDone(next);
        ++next;
    });
    // The flood alone first, for as long as two steps.
    QTimer::singleShot(2 * stepMs, [&] { steps.start(stepMs); });
    QCoreApplication::exec();
    flood.stop();
    std::printf("during a 20 MB/s flood into Protocol View (%lld lines at the end, %.0f MB streamed)\n",
                static_cast<long long>(view->store().size()), double(flood.bytes()) / 1e6);
    for (std::size_t i = 0; i < actions.size(); ++i)
        printGaps(actions[i].name, gaps.of(i));
    printGaps("after any of the actions", gaps.withActions());
    std::printf("  (goal: no gap over 50 ms after any action)\n");
}

}  // namespace

int main(int argc, char **argv)
{
    // Offscreen unless asked otherwise (QT_QPA_PLATFORM=xcb under Xvfb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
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
    const auto given = [&](const char *option) {
        return std::any_of(argv + 1, argv + argc,
                           [option](const char *argument) { return std::strcmp(argument, option) == 0; });
    };
    const bool quick = given("--quick");
    if (given("--flood")) {
        floodWhileTheOperatorWorks(quick);
        return 0;
    }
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
    std::printf(
        "  find \"0210\", to full count  %9.0f ms  (cpu %.0f ms, %lld matches)  worst stall %6.1f ms (cpu %.1f ms)\n",
        find.ms, find.cpuMs, static_cast<long long>(view.findResults().count()), find.stallMs, find.stallCpuMs);
    view.closeFind();

    view.setFilter(LineFilter::device(QStringLiteral("10.0.3.7")));
    const Run filter = runUntil([&] { return !view.filteredLines().scanning(); });
    std::printf(
        "  filter by device, full      %9.0f ms  (cpu %.0f ms, %zu lines)  worst stall %6.1f ms (cpu %.1f ms)\n",
        filter.ms, filter.cpuMs, view.filteredLines().lines().size(), filter.stallMs, filter.stallCpuMs);
    // Half the log shown: the view takes millions of lines into its rows.
    view.setFilter(LineFilter{LineFilter::Kind::Received, {}});
    const Run received = runUntil([&] { return !view.filteredLines().scanning(); });
    std::printf(
        "  filter received, full       %9.0f ms  (cpu %.0f ms, %zu lines)  worst stall %6.1f ms (cpu %.1f ms)\n",
        received.ms, received.cpuMs, view.filteredLines().lines().size(), received.stallMs, received.stallCpuMs);
    QElapsedTimer showAll;
    showAll.start();
    view.setFilter(std::nullopt);
    std::printf("  Show All                    %9.1f ms\n", double(showAll.nsecsElapsed()) / 1e6);
    std::printf("\n");
    floodWhileTheOperatorWorks(quick);
    return 0;
}
