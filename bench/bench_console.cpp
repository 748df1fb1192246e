// The console window (offscreen) under many devices: accepting, the receive
// path with the sender search, the refresh tick, and memory per connection
// and per log line. Figures and ratios come from this one run.
#include "TServerSocket.h"
#include "Unit1.h"
#include "console_log.h"
#include "device_link.h"
#include "event_dispatch.h"
#include "frame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

void turnEventLoop() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

double residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

void raiseDescriptorLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

struct Console {
    TForm1 form;
    int lines = 0;
    Console()
    {
        setFailureReporter([](const QString &message) { std::fprintf(stderr, "failure: %s\n", qPrintable(message)); });
        QObject::connect(&form.protocolView(), &ConsoleLog::lineAppended, [this] { ++lines; });
        form.ServerSocket1->setPort(0);
        form.ServerSocket1->open();
    }
    int port() const { return form.ServerSocket1->localPort(); }
};

// Microseconds per read: the device at the given link sends a frame that is
// not a card report and waits until the console has logged it.
double microsecondsPerRead(Console &console, DeviceLink &device, int reads)
{
    const std::string frame = buildPollFrame('0', '1');
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < reads; ++i) {
        const int before = console.lines;
        device.send(frame);
        while (console.lines == before)
            turnEventLoop();
    }
    return double(timer.nsecsElapsed()) / 1000.0 / reads;
}

}  // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    raiseDescriptorLimit();
    constexpr int deviceCount = 500;
    constexpr int reads = 2000;

    Console console;
    std::vector<DeviceLink> devices;
    devices.push_back(DeviceLink::connectTo("127.0.0.1", console.port(), "127.50.0.1", 5s, turnEventLoop));
    while (console.form.ServerSocket1->count() < 1)
        turnEventLoop();
    const double readAlone = microsecondsPerRead(console, devices.front(), reads);

    const double kilobytesBefore = residentKilobytes();
    QElapsedTimer acceptTimer;
    acceptTimer.start();
    for (int i = 1; i < deviceCount; ++i) {
        const std::string source = "127.50." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        devices.push_back(DeviceLink::connectTo("127.0.0.1", console.port(), source, 5s, turnEventLoop));
        // The kernel completes the handshake at once; take each device before
        // the next, as the listen queue holds only 5.
        while (console.form.ServerSocket1->count() <= i)
            turnEventLoop();
    }
    const double acceptMs = double(acceptTimer.nsecsElapsed()) / 1e6;
    const double kilobytesPerConnection = (residentKilobytes() - kilobytesBefore) / (deviceCount - 1);

    // The first device ends the sender search at once, the last one walks
    // the whole list: the difference is what the search costs.
    const double readFirstOfMany = microsecondsPerRead(console, devices.front(), reads);
    const double readAmongMany = microsecondsPerRead(console, devices.back(), reads);

    QElapsedTimer refreshTimer;
    refreshTimer.start();
    constexpr int ticks = 200;
    for (int i = 0; i < ticks; ++i)
        dispatchEvent([&] { console.form.Timer1Timer(); });
    const double refreshMs = double(refreshTimer.nsecsElapsed()) / 1e6 / ticks;

    console.form.Button6Click();  // CLEAR
    turnEventLoop();
    const double kilobytesBeforeLines = residentKilobytes();
    constexpr int logLines = 100000;
    const QString line = QStringLiteral("     Re: 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 37 30 ");
    QElapsedTimer appendTimer;
    appendTimer.start();
    for (int i = 0; i < logLines; ++i)
        console.form.protocolView().appendLine(line);
    const double appendMicroseconds = double(appendTimer.nsecsElapsed()) / 1000.0 / logLines;
    const double bytesPerLine = (residentKilobytes() - kilobytesBeforeLines) * 1024.0 / logLines;

    std::printf("console (%d devices)\n", deviceCount);
    std::printf("  accept %d devices            %8.1f ms\n", deviceCount - 1, acceptMs);
    std::printf("  memory per connection        %8.1f KiB\n", kilobytesPerConnection);
    std::printf("  read, 1 device connected     %8.1f us\n", readAlone);
    std::printf("  read, sender at position 0   %8.1f us  -> %.2fx the single-device read (event loop polls %d sockets)\n",
                readFirstOfMany, readFirstOfMany / readAlone, deviceCount + 1);
    std::printf("  read, sender at position %d %8.1f us  -> %.2fx the read at position 0 (sender search)\n",
                deviceCount - 1, readAmongMany, readAmongMany / readFirstOfMany);
    std::printf("  refresh tick, %d entries    %8.2f ms\n", deviceCount, refreshMs);
    std::printf("  append a log line            %8.2f us\n", appendMicroseconds);
    std::printf("  memory per log line          %8.0f bytes (%d lines)\n", bytesPerLine, logLines);
    return 0;
}
