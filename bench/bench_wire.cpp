// SPDX-License-Identifier: GPL-3.0-or-later
// The console on the wire, each figure measured against its baseline in this
// one run: turnaround (b1), a byte stream into the window (b2), the same
// with Protocol View recorded to a file (b2r) or the traffic captured to a
// pcap file (b2c) and into the headless console (b2h), ten thousand devices
// (b3), start-up (b4), pacing per device against the console's own pause
// (b5), ten thousand devices reporting with the devices view open and what
// the device statistics cost (b6), ten thousand devices reporting five times
// a second, headless and in the window (b7). Prints a table, then one JSON object as its last line; ends with
// status 1 when a device got two frames closer than the pause (b5), the one
// figure here that is a correctness check.
//   bench_wire --bin DIR [--quick] [--only NAME] [--paced-devices N (b5, 1000)]
#include "child_process.h"
#include "frame.h"
#include "free_port.h"
#include "percentile.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Settings {
    std::string bin;
    int reports = 200;
    long long windowBytes = 16LL << 20;
    long long headlessBytes = 1LL << 30;
    int devices = 10000;
    int readSamples = 3000;
    int pacedDevices = 1000;
    int globallyPacedDevices = 20;
    std::chrono::milliseconds continuousReports{3000};
    int statisticsDevices = 10000;
    std::chrono::milliseconds reportPeriod{2000};  // b6: each device reports this often
    int reportRounds = 3;
    int loadDevices = 10000;    // b7: devices, each reporting every 200 ms once answered
    int loadReports = 150;      // b7: reports each (30 s)
    int generatorReports = 50;  // b7: reports each against the minimal server
    std::string only;           // one of b1 b2 b2r b2c b2h b3 b4 b5 b6 b7, for profiling
};

bool spacingBroken = false;

std::map<std::string, double> figures;

void record(const std::string &key, double value)
{
    figures[key] = value;
}

void row(const char *format, ...) __attribute__((format(printf, 1, 2)));
void row(const char *format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::printf("%s\n", line);
    std::fflush(stdout);
}

long long steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A blocking client socket from a loopback source address.
int connectFrom(const std::string &source, int port, bool blocking = true)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
    to.sin_port = htons(std::uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool receiveExactly(int fd, std::size_t count, std::chrono::milliseconds timeout)
{
    char buffer[64];
    const auto end = Clock::now() + timeout;
    while (count > 0) {
        pollfd watched = {fd, POLLIN, 0};
        if (::poll(&watched, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()))
            <= 0)
            return false;
        const ssize_t got = ::recv(fd, buffer, std::min(count, sizeof buffer), 0);
        if (got <= 0)
            return false;
        count -= std::size_t(got);
    }
    return true;
}

// The fields of the first line starting with `word`, waiting up to `timeout`.
std::vector<std::string> awaitLine(ChildProcess &process, const std::string &word, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        const auto line = process.readLine(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
        if (!line)
            break;
        std::istringstream fields(*line);
        std::vector<std::string> words;
        for (std::string w; fields >> w;)
            words.push_back(w);
        if (!words.empty() && words[0] == word)
            return words;
    }
    return {};
}

// Bytes no read of which can be a card report: 0x10 never occurs.
std::string streamChunk()
{
    std::string chunk(1 << 16, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = char(0x20 + (i * 7) % 90);
    return chunk;
}

// --- b1: card report to reply ---------------------------------------------

// The console (the window, shown; the headless console, its standard
// output to /dev/null) and the least a server can do (it only reads and
// answers: no formatting, no log) answer the same reports. Each gets one
// every 260 ms, the console's pause being over by then, a third of a
// period apart: all wake from the same idle, none right after another has
// warmed the machine up for it.
void turnaround(const Settings &settings)
{
    const int consolePort = freePort(), headlessPort = freePort(), minimalPort = freePort();
    ChildProcess console, headless, minimal;
    console.start({settings.bin + "/bench/bench_window_host", "--port", std::to_string(consolePort), "--approved-card",
                   "1234567890"});
    headless.start(
        {CARDCONSOLE_PATH, "--headless", "--port", std::to_string(headlessPort), "--approved-card", "1234567890"},
        ChildProcess::Output::Discard);
    minimal.start({settings.bin + "/bench/baseline_server", "--port", std::to_string(minimalPort), "answer"});
    awaitLine(console, "ready", 10s);
    awaitLine(minimal, "ready", 10s);
    std::this_thread::sleep_for(500ms);
    const int toConsole = connectFrom("127.0.1.1", consolePort), toMinimal = connectFrom("127.0.1.1", minimalPort);
    const int toHeadless = connectFrom("127.0.1.1", headlessPort);
    const std::string report = buildCardReportFrame("01", "1234567890");
    std::vector<double> consoleMs, headlessMs, minimalMs;
    const auto answerMs = [&](int fd, Clock::time_point at, std::vector<double> &times) {
        std::this_thread::sleep_until(at);
        const auto sent = Clock::now();
        sendAll(fd, report.data(), report.size());
        if (receiveExactly(fd, 8, 5s))
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    };
    constexpr auto period = 260ms;
    const auto start = Clock::now();
    for (int i = 0; i < settings.reports; ++i) {
        answerMs(toConsole, start + i * period, consoleMs);
        answerMs(toHeadless, start + i * period + period / 3, headlessMs);
        answerMs(toMinimal, start + i * period + period * 2 / 3, minimalMs);
    }
    ::close(toConsole);
    ::close(toHeadless);
    ::close(toMinimal);
    const double median = percentile(consoleMs, 0.5) * 1000, minimalMedian = percentile(minimalMs, 0.5) * 1000;
    record("b1_median_us", median);
    record("b1_minimal_median_us", minimalMedian);
    record("b1_minimal_ratio", median / minimalMedian);
    record("b1_p99_ms", percentile(consoleMs, 0.99));
    record("b1_answered", double(consoleMs.size()));
    const double headlessMedian = percentile(headlessMs, 0.5) * 1000;
    record("b1_headless_median_us", headlessMedian);
    record("b1_headless_ratio", headlessMedian / minimalMedian);
    record("b1_headless_p99_ms", percentile(headlessMs, 0.99));
    record("b1_headless_answered", double(headlessMs.size()));
    row("b1 turnaround, %d reports    window median %.0f us, minimal server %.0f us -> %.2fx; p99 %.3f ms (goal: <= "
        "1.5x, p99 <= 1 ms)",
        settings.reports, median, minimalMedian, median / minimalMedian, percentile(consoleMs, 0.99));
    row("b1 the same, headless         median %.0f us -> %.2fx the minimal server; p99 %.3f ms", headlessMedian,
        headlessMedian / minimalMedian, percentile(headlessMs, 0.99));
}

// --- b2: a byte stream into the window, and into the headless console -------

// Streams `total` bytes on one connection; with `waitForClose`, then shuts
// its side and waits until the console has closed its own (so every byte
// was read). Returns the seconds from the first byte.
double stream(int port, long long total, bool waitForClose)
{
    const int fd = connectFrom("127.0.2.1", port);
    const std::string chunk = streamChunk();
    const auto start = Clock::now();
    for (long long left = total; left > 0; left -= (long long)(chunk.size()))
        sendAll(fd, chunk.data(), std::size_t(std::min<long long>(left, (long long)(chunk.size()))));
    if (waitForClose) {
        ::shutdown(fd, SHUT_WR);
        char sink[256];
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return seconds;
}

// How long the window took to show the bytes streamed into it, and the CPU
// time its main thread (the receive path) spent meanwhile, with Protocol
// View recorded to a file, the traffic captured, or neither.
struct WindowStream {
    double ms = -1;
    double mainThreadCpuMs = -1;
};

enum class Keeping { Nothing, TextFile, Capture };

WindowStream windowStream(const Settings &settings, Keeping keeping, const std::vector<std::string> &hostOptions = {})
{
    const int port = freePort();
    const std::string record = "/tmp/bench_wire_record_" + std::to_string(::getpid())
                             + (keeping == Keeping::Capture ? ".pcap" : ".txt");
    std::vector<std::string> arguments{settings.bin + "/bench/bench_window_host", "--port", std::to_string(port),
                                       "--expect-bytes", std::to_string(settings.windowBytes)};
    if (keeping != Keeping::Nothing) {
        arguments.push_back(keeping == Keeping::TextFile ? "--record" : "--capture");
        arguments.push_back(record);
    }
    arguments.insert(arguments.end(), hostOptions.begin(), hostOptions.end());
    ChildProcess console;
    console.start(arguments);
    awaitLine(console, "ready", 10s);
    std::this_thread::sleep_for(300ms);
    const std::uint64_t cpuBefore = console.cpuNanoseconds();  // the main thread's
    stream(port, settings.windowBytes, false);
    const auto shown = awaitLine(console, "received", 600s);
    const std::uint64_t cpuAfter = console.cpuNanoseconds();
    std::remove(record.c_str());
    if (shown.size() < 3)
        return {};
    return {std::stod(shown[2]), double(cpuAfter - cpuBefore) / 1e6};
}

void recordingCost(const Settings &settings)
{
    std::vector<double> plain, recorded, plainCpu, recordedCpu;
    for (int i = 0; i < 3; ++i) {  // alternated, so both see the same machine
        const WindowStream without = windowStream(settings, Keeping::Nothing),
                           with = windowStream(settings, Keeping::TextFile);
        plain.push_back(without.ms);
        plainCpu.push_back(without.mainThreadCpuMs);
        recorded.push_back(with.ms);
        recordedCpu.push_back(with.mainThreadCpuMs);
    }
    const double megabytes = double(settings.windowBytes) / 1e6;
    const double plainMbPerSecond = megabytes / (percentile(plain, 0.5) / 1000);
    const double recordedMbPerSecond = megabytes / (percentile(recorded, 0.5) / 1000);
    const double cpuRatio = percentile(recordedCpu, 0.5) / percentile(plainCpu, 0.5);
    record("b2r_mb_s", recordedMbPerSecond);
    record("b2r_plain_mb_s", plainMbPerSecond);
    record("b2r_slowdown", plainMbPerSecond / recordedMbPerSecond - 1);
    record("b2r_receive_path_cpu_ratio", cpuRatio);
    row("b2r recording Protocol View to a file   %.1f MB/s against %.1f MB/s without: %.1f%% slower; the receive path "
        "(main thread) used %.2fx the CPU time (goal: <= 10%% slower)",
        recordedMbPerSecond, plainMbPerSecond, (plainMbPerSecond / recordedMbPerSecond - 1) * 100, cpuRatio);
}

// The same for a capture of the traffic (Record Capture), whose goal is
// tighter: the receive path copies each read into a packet and nothing more.
void captureCost(const Settings &settings)
{
    std::vector<double> plain, captured, plainCpu, capturedCpu;
    for (int i = 0; i < 3; ++i) {  // alternated, so both see the same machine
        const WindowStream without = windowStream(settings, Keeping::Nothing),
                           with = windowStream(settings, Keeping::Capture);
        plain.push_back(without.ms);
        plainCpu.push_back(without.mainThreadCpuMs);
        captured.push_back(with.ms);
        capturedCpu.push_back(with.mainThreadCpuMs);
    }
    const double megabytes = double(settings.windowBytes) / 1e6;
    const double plainMbPerSecond = megabytes / (percentile(plain, 0.5) / 1000);
    const double capturedMbPerSecond = megabytes / (percentile(captured, 0.5) / 1000);
    const double cpuRatio = percentile(capturedCpu, 0.5) / percentile(plainCpu, 0.5);
    record("b2c_mb_s", capturedMbPerSecond);
    record("b2c_plain_mb_s", plainMbPerSecond);
    record("b2c_slowdown", plainMbPerSecond / capturedMbPerSecond - 1);
    record("b2c_receive_path_cpu_ratio", cpuRatio);
    row("b2c capturing the traffic to a pcap file  %.1f MB/s against %.1f MB/s without: %.1f%% slower; the receive "
        "path "
        "(main thread) used %.2fx the CPU time (goal: <= 5%% slower)",
        capturedMbPerSecond, plainMbPerSecond, (plainMbPerSecond / capturedMbPerSecond - 1) * 100, cpuRatio);
}

void streamIntoWindow(const Settings &settings)
{
    const int consolePort = freePort(), baselinePort = freePort();
    ChildProcess console, baseline;
    console.start({settings.bin + "/bench/bench_window_host", "--port", std::to_string(consolePort), "--expect-bytes",
                   std::to_string(settings.windowBytes)});
    baseline.start({settings.bin + "/bench/baseline_server", "--port", std::to_string(baselinePort), "hexdump",
                    "--expect-bytes", std::to_string(settings.windowBytes)});
    awaitLine(console, "ready", 10s);
    awaitLine(baseline, "ready", 10s);
    std::this_thread::sleep_for(300ms);

    const double rssBefore = console.residentMb();
    stream(consolePort, settings.windowBytes, false);
    const auto shown = awaitLine(console, "received", 600s);
    const double rssAfter = console.residentMb();
    stream(baselinePort, settings.windowBytes, false);
    const auto formatted = awaitLine(baseline, "received", 120s);
    if (shown.size() < 4 || formatted.size() < 3) {
        row("b2 stream into the window: no result");
        return;
    }
    const double megabytes = double(settings.windowBytes) / 1e6;
    const double mbPerSecond = megabytes / (std::stod(shown[2]) / 1000),
                 baselineMbPerSecond = megabytes / (std::stod(formatted[2]) / 1000);
    const double bytesPerDeviceByte = (rssAfter - rssBefore) * 1024 * 1024 / double(settings.windowBytes);
    record("b2_mb_s", mbPerSecond);
    record("b2_baseline_mb_s", baselineMbPerSecond);
    record("b2_worst_stall_ms", std::stod(shown[3]));
    record("b2_bytes_per_device_byte", bytesPerDeviceByte);
    row("b2 %lld MB into the window      %.1f MB/s, baseline %.0f MB/s; worst stall %.1f ms; %.2f bytes kept per "
        "device byte "
        "(goal: >= 100 MB/s, stall <= 50 ms, <= 1.5 bytes)",
        settings.windowBytes >> 20, mbPerSecond, baselineMbPerSecond, std::stod(shown[3]), bytesPerDeviceByte);
}

void streamIntoHeadless(const Settings &settings)
{
    const int port = freePort();
    ChildProcess console;
    console.start({CARDCONSOLE_PATH, "--headless", "--port", std::to_string(port)}, ChildProcess::Output::Discard);
    std::this_thread::sleep_for(500ms);
    const double rssBefore = console.residentMb();
    const double seconds = stream(port, settings.headlessBytes, true);
    const double growth = console.residentMb() - rssBefore;
    const double mbPerSecond = double(settings.headlessBytes) / 1e6 / seconds;
    record("b2h_mb_s", mbPerSecond);
    record("b2h_rss_growth_mb", growth);
    row("b2h %lld MB headless, stdout to /dev/null   %.1f MB/s; memory %+.1f MB (goal: >= 100 MB/s, <= 5 MB)",
        settings.headlessBytes >> 20, mbPerSecond, growth);
}

// --- b3: ten thousand devices ---------------------------------------------

// Scheduler CPU time of the console per read event of a 7-byte frame, from
// a device that waits a little between frames so each is its own read.
double readCostMicroseconds(ChildProcess &console, int fd, int samples)
{
    const std::string poll = buildPollFrame('0', '1');
    const std::uint64_t before = console.cpuNanoseconds();
    for (int i = 0; i < samples; ++i) {
        sendAll(fd, poll.data(), poll.size());
        std::this_thread::sleep_for(300us);
    }
    std::this_thread::sleep_for(100ms);
    return double(console.cpuNanoseconds() - before) / 1000.0 / samples;
}

std::string deviceAddress(int n)
{
    return "127.3." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

void tenThousandDevices(const Settings &settings)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < rlim_t(settings.devices + 100)) {
        row("b3 skipped: the descriptor limit (%lu) is below %d devices", (unsigned long)limit.rlim_cur,
            settings.devices);
        return;
    }
    const int port = freePort();
    ChildProcess console;
    console.start({settings.bin + "/bench/bench_window_host", "--port", std::to_string(port), "--expect-connections",
                   std::to_string(settings.devices)});
    awaitLine(console, "ready", 10s);
    std::this_thread::sleep_for(300ms);

    std::vector<int> devices{connectFrom(deviceAddress(0), port)};
    std::this_thread::sleep_for(100ms);
    const double readAlone = readCostMicroseconds(console, devices[0], settings.readSamples);

    const double rssBefore = console.residentMb();
    const long long start = steadyNanoseconds();
    for (int n = 1; n < settings.devices; ++n)
        devices.push_back(connectFrom(deviceAddress(n), port, false));
    const double connectLoopSeconds = double(steadyNanoseconds() - start) / 1e9;
    const auto accepted = awaitLine(console, "accepted", 60s);
    const auto listed = awaitLine(console, "listed", 10s);
    if (accepted.size() < 3 || listed.size() < 5) {
        row("b3 %d devices: not all accepted", settings.devices);
        return;
    }
    const double acceptSeconds = double(std::stoll(accepted[2]) - start) / 1e9;
    const double listedSeconds = double(std::stoll(listed[2]) - start) / 1e9;
    const double bytesPerConnection = (console.residentMb() - rssBefore) * 1024 * 1024 / (settings.devices - 1);
    std::this_thread::sleep_for(200ms);
    const double readFirst = readCostMicroseconds(console, devices.front(), settings.readSamples);
    const double readLast = readCostMicroseconds(console, devices.back(), settings.readSamples);
    const double ratio = std::max(readFirst, readLast) / readAlone;
    const double tickMs = std::max(std::stod(listed[3]), std::stod(listed[4]));
    record("b3_devices", settings.devices);
    record("b3_accept_all_s", acceptSeconds);
    record("b3_listed_s", listedSeconds);
    record("b3_connect_loop_s", connectLoopSeconds);
    record("b3_read_cost_ratio", ratio);
    record("b3_read_alone_us", readAlone);
    record("b3_tick_ms", tickMs);
    record("b3_bytes_per_conn", bytesPerConnection);
    row("b3 %d devices (connecting within %.3f s)   accepted in %.2f s, listed in %.2f s (goal: 2 s); read %.1f us "
        "alone, %.1f/%.1f us (first/last) "
        "among them -> %.2fx (goal: 1.5x); tick %.2f ms filling, %.2f ms at rest (goal: 16 ms); %.0f bytes per "
        "connection",
        settings.devices, connectLoopSeconds, acceptSeconds, listedSeconds, readAlone, readFirst, readLast, ratio,
        std::stod(listed[3]), std::stod(listed[4]), bytesPerConnection);
    for (int fd : devices)
        ::close(fd);
}

// --- b4: start-up -----------------------------------------------------------

void startUp(const Settings &settings)
{
    std::vector<double> startMs;
    for (int i = 0; i < 5; ++i) {
        ChildProcess host;
        const long long before = steadyNanoseconds();
        host.start({settings.bin + "/bench/bench_window_host", "--start-only"});
        const auto ready = awaitLine(host, "ready", 20s);
        if (ready.size() >= 2)
            startMs.push_back(double(std::stoll(ready[1]) - before) / 1e6);
    }
    ChildProcess idle;
    idle.start({settings.bin + "/bench/bench_window_host", "--port", std::to_string(freePort())});
    awaitLine(idle, "ready", 20s);
    std::this_thread::sleep_for(1s);
    const double rss = idle.residentMb();
    record("b4_start_ms", percentile(startMs, 0.5));
    record("b4_idle_rss_mb", rss);
    row("b4 start-up       window shown and taking input after %.0f ms (median of 5); idle %.1f MB resident",
        percentile(startMs, 0.5), rss);
}

// --- b5: pacing per device --------------------------------------------------

double realtimeMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The devices of b5, each from its own address, with the kernel's receive
// time of every answer (what a device saw, whenever this loop came round to
// reading it).
struct PacedDevices {
    std::vector<int> fds;
    std::vector<std::vector<double>> answersAtMs;  // per device
    std::vector<std::size_t> pending;              // answer bytes still to come per device
};

constexpr std::size_t answerSize = 8;  // the approve frame

// Takes what arrived on the ready devices; calls answered(device) for each
// whole answer. False once `deadline` passed with nothing arriving.
template <typename Answered>
bool collectAnswers(PacedDevices &devices, std::vector<pollfd> &watched, double deadlineMs, Answered answered)
{
    const int ready = ::poll(watched.data(), watched.size(),
                             int(std::max(0.0, std::min(100.0, deadlineMs - realtimeMs()))));
    if (ready <= 0)
        return realtimeMs() < deadlineMs;
    for (std::size_t n = 0; n < watched.size(); ++n) {
        if (!(watched[n].revents & POLLIN))
            continue;
        char buffer[256];
        char control[CMSG_SPACE(sizeof(timespec))];
        iovec part{buffer, sizeof buffer};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(devices.fds[n], &message, MSG_DONTWAIT);
        if (got <= 0)
            continue;
        double atMs = realtimeMs();
        for (cmsghdr *item = CMSG_FIRSTHDR(&message); item; item = CMSG_NXTHDR(&message, item)) {
            if (item->cmsg_level == SOL_SOCKET && item->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp;
                std::memcpy(&stamp, CMSG_DATA(item), sizeof stamp);
                atMs = double(stamp.tv_sec) * 1e3 + double(stamp.tv_nsec) / 1e6;
            }
        }
        // Answers of one device come one at a time (a device reports again
        // only once answered), so one read holds one answer or part of it.
        std::size_t left = std::size_t(got);
        while (left > 0) {
            const std::size_t taken = std::min(left, devices.pending[n]);
            devices.pending[n] -= taken;
            left -= taken;
            if (devices.pending[n] == 0) {
                devices.answersAtMs[n].push_back(atMs);
                devices.pending[n] = answerSize;
                answered(n);
            }
            if (taken == 0)
                break;
        }
    }
    return true;
}

// The smallest gap between two answers to one device, in ms (a large number
// when no device got two).
double smallestGapMs(const PacedDevices &devices)
{
    double smallest = 1e9;
    for (const auto &times : devices.answersAtMs)
        for (std::size_t i = 1; i < times.size(); ++i)
            smallest = std::min(smallest, times[i] - times[i - 1]);
    return smallest;
}

// The mean gap between two answers to one device while it reported again as
// soon as answered (its answers from the third on: the first came in the
// burst, the second at once).
double meanContinuousGapMs(const PacedDevices &devices)
{
    double total = 0;
    int gaps = 0;
    for (const auto &times : devices.answersAtMs)
        for (std::size_t i = 2; i < times.size(); ++i, ++gaps)
            total += times[i] - times[i - 1];
    return gaps > 0 ? total / gaps : 0;
}

struct PacingRun {
    int devices = 0;
    int answered = 0;
    double allAnsweredMs = -1;  // first report sent to last answer, one report each
    double burstBusyMs = -1;    // first report received until the console was idle again
    double burstStallMs = -1;   // the window's worst stall meanwhile
    int continuousAnswers = 0;
    double continuousPerSecond = -1;
    double continuousStallMs = -1;
    double smallestGapMs = 1e9;
    double meanGapMs = 0;
};

// N devices report once, all at the same moment; then (continuous > 0) each
// reports again as soon as it is answered, for that long.
PacingRun pacedRun(const Settings &settings, const std::string &pacing, int deviceCount,
                   std::chrono::milliseconds continuous)
{
    PacingRun run;
    run.devices = deviceCount;
    const int port = freePort();
    ChildProcess console;
    console.start({settings.bin + "/bench/bench_window_host", "--port", std::to_string(port), "--approved-card",
                   "1234567890", "--pacing", pacing, "--expect-answers", std::to_string(deviceCount),
                   "--expect-connections", std::to_string(deviceCount)});
    awaitLine(console, "ready", 10s);
    std::this_thread::sleep_for(300ms);

    PacedDevices devices;
    std::vector<pollfd> watched;
    const int on = 1;
    for (int n = 0; n < deviceCount; ++n) {
        const int fd = connectFrom("127.5." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1), port);
        ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        devices.fds.push_back(fd);
        watched.push_back({fd, POLLIN, 0});
    }
    devices.answersAtMs.resize(std::size_t(deviceCount));
    devices.pending.assign(std::size_t(deviceCount), answerSize);
    if (awaitLine(console, "listed", 30s).empty()) {
        row("b5 %s pacing, %d devices: not all accepted", pacing.c_str(), deviceCount);
        return run;
    }
    std::this_thread::sleep_for(300ms);

    // One report each, as close together as one thread can send them.
    const std::string report = buildCardReportFrame("01", "1234567890");
    const double firstSentMs = realtimeMs();
    for (int fd : devices.fds)
        sendAll(fd, report.data(), report.size());
    const double deadlineMs = firstSentMs + 10000 + 300.0 * deviceCount;
    while (run.answered < deviceCount
           && collectAnswers(devices, watched, deadlineMs, [&](std::size_t) { ++run.answered; })) {
    }
    double lastMs = firstSentMs;
    for (const auto &times : devices.answersAtMs)
        if (!times.empty())
            lastMs = std::max(lastMs, times.back());
    if (run.answered == deviceCount)
        run.allAnsweredMs = lastMs - firstSentMs;
    // Pacing globally, the console is still in its pauses after the last
    // answer went out: up to one per answer.
    if (const auto line = awaitLine(console, "answered", 5s + 250ms * deviceCount); line.size() >= 4) {
        run.burstBusyMs = std::stod(line[2]);
        run.burstStallMs = std::stod(line[3]);
    }

    if (continuous.count() > 0 && run.answered == deviceCount) {
        // Each device reports again the moment it is answered.
        const double startMs = realtimeMs(), endMs = startMs + double(continuous.count());
        double lastAnswerMs = startMs;
        for (int fd : devices.fds)
            sendAll(fd, report.data(), report.size());
        int outstanding = deviceCount;
        while (outstanding > 0 && collectAnswers(devices, watched, endMs + 5000, [&](std::size_t n) {
                   ++run.continuousAnswers;
                   lastAnswerMs = std::max(lastAnswerMs, devices.answersAtMs[n].back());
                   if (realtimeMs() < endMs)
                       sendAll(devices.fds[n], report.data(), report.size());
                   else
                       --outstanding;
               })) {
        }
        run.continuousPerSecond = run.continuousAnswers / ((lastAnswerMs - startMs) / 1000);
        // The window reports its stall every deviceCount answers, once idle;
        // pacing globally, the pauses still ahead end within one per answer.
        run.continuousStallMs = 0;
        const auto wait = 1s + 250ms * (deviceCount + run.continuousAnswers);
        for (auto line = awaitLine(console, "answered", wait); line.size() >= 4;
             line = awaitLine(console, "answered", 1s))
            run.continuousStallMs = std::max(run.continuousStallMs, std::stod(line[3]));
    }
    run.smallestGapMs = smallestGapMs(devices);
    run.meanGapMs = meanContinuousGapMs(devices);
    for (int fd : devices.fds)
        ::close(fd);
    return run;
}

void devicePacing(const Settings &settings)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const PacingRun device = pacedRun(settings, "device", settings.pacedDevices, settings.continuousReports);
    const PacingRun global = pacedRun(settings, "global", settings.globallyPacedDevices, settings.continuousReports);
    // The pause is 200 ms between two frames as the console sent them; the
    // kernel stamps where they arrived, which may round either way by less
    // than this. Only pacing per device promises it: the console's own pause
    // lets a device's next report be answered inside it, at once.
    constexpr double stampTolerance = 0.5;
    const bool spacingHeld = device.smallestGapMs >= 200 - stampTolerance;
    spacingBroken = spacingBroken || !spacingHeld;
    record("b5_device_devices", device.devices);
    record("b5_device_all_answered_ms", device.allAnsweredMs);
    record("b5_device_answers_s", device.allAnsweredMs > 0 ? device.devices / (device.allAnsweredMs / 1000) : 0);
    record("b5_device_burst_stall_ms", device.burstStallMs);
    record("b5_device_continuous_answers_s", device.continuousPerSecond);
    record("b5_device_continuous_stall_ms", device.continuousStallMs);
    record("b5_device_smallest_gap_ms", device.smallestGapMs);
    record("b5_device_mean_gap_ms", device.meanGapMs);
    record("b5_global_devices", global.devices);
    record("b5_global_all_answered_ms", global.allAnsweredMs);
    record("b5_global_answers_s", global.allAnsweredMs > 0 ? global.devices / (global.allAnsweredMs / 1000) : 0);
    record("b5_global_busy_ms", global.burstBusyMs);
    record("b5_global_stall_ms", global.burstStallMs);
    record("b5_global_continuous_answers_s", global.continuousPerSecond);
    record("b5_global_continuous_stall_ms", global.continuousStallMs);
    const auto describe = [&](const char *title, const PacingRun &run) {
        row("b5 %s, %d devices reporting at once   %d answered, all within %.0f ms -> %.1f answers/s; console busy "
            "%.0f ms, "
            "window stall %.1f ms; each reporting again once answered, for %.0f s: %.1f answers/s, %.1f ms apart per "
            "device on "
            "average, window stall %.1f ms",
            title, run.devices, run.answered, run.allAnsweredMs,
            run.allAnsweredMs > 0 ? run.devices / (run.allAnsweredMs / 1000) : 0, run.burstBusyMs, run.burstStallMs,
            double(settings.continuousReports.count()) / 1000, run.continuousPerSecond, run.meanGapMs,
            run.continuousStallMs);
    };
    describe("--pacing device", device);
    row("   (goal: all answered within 1 s, >= 5000 answers/s continuously at 1000 devices, window stall <= 50 ms)");
    describe("--pacing global (the default)", global);
    record("b5_global_smallest_gap_ms", global.smallestGapMs);
    row("b5 spacing   --pacing device: smallest gap between two frames to one device %.2f ms (must be >= 200 ms): %s; "
        "the default's: %.1f ms (not promised)",
        device.smallestGapMs, spacingHeld ? "held" : "BROKEN", global.smallestGapMs);
}

// --- b6: the device statistics ----------------------------------------------

void raiseDescriptorLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::string statisticsDeviceAddress(int n)
{
    return "127.6." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

// Devices connected one after the other, each from its own address; empty
// when one could not connect.
std::vector<int> connectDevices(int port, int count)
{
    std::vector<int> fds;
    for (int n = 0; n < count; ++n) {
        const int fd = connectFrom(statisticsDeviceAddress(n), port);
        if (fd < 0) {
            for (int open : fds)
                ::close(open);
            return {};
        }
        fds.push_back(fd);
    }
    return fds;
}

// Whatever answers a device has waiting, taken without waiting.
void discardAnswers(int fd)
{
    char sink[256];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
}

// Every device reports once a period, the reports spread evenly over it,
// for `rounds` periods; returns the reports sent.
long long reportSteadily(const std::vector<int> &devices, std::chrono::milliseconds period, int rounds)
{
    const std::string report = buildCardReportFrame("01", "1234567890");
    const auto spacing = std::chrono::duration_cast<Clock::duration>(period) / devices.size();
    const auto start = Clock::now();
    long long sent = 0;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t n = 0; n < devices.size(); ++n, ++sent) {
            std::this_thread::sleep_until(start + spacing * sent);
            discardAnswers(devices[n]);
            sendAll(devices[n], report.data(), report.size());
        }
    }
    return sent;
}

// The window with its devices view open while every device reports: the
// window's worst stall, from the first report to the last answer.
double stallWithDevicesView(const Settings &settings)
{
    const int port = freePort();
    const long long reports = (long long)(settings.statisticsDevices) * settings.reportRounds;
    ChildProcess console;
    console.start({settings.bin + "/bench/bench_window_host", "--port", std::to_string(port), "--approved-card",
                   "1234567890", "--pacing", "device", "--open-devices", "--expect-answers", std::to_string(reports),
                   "--expect-connections", std::to_string(settings.statisticsDevices)});
    awaitLine(console, "ready", 10s);
    std::this_thread::sleep_for(300ms);
    const std::vector<int> devices = connectDevices(port, settings.statisticsDevices);
    if (devices.empty() || awaitLine(console, "listed", 120s).empty()) {
        row("b6 %d devices with the devices view open: not all accepted", settings.statisticsDevices);
        return -1;
    }
    std::this_thread::sleep_for(500ms);  // the table has listed them
    reportSteadily(devices, settings.reportPeriod, settings.reportRounds);
    const auto answered = awaitLine(console, "answered", 60s);
    for (int fd : devices)
        ::close(fd);
    return answered.size() >= 4 ? std::stod(answered[3]) : -1;
}

// The headless console's `stats` once every device reported: from sending
// the command to the last of its lines read.
double headlessStatsMs(const Settings &settings)
{
    const int port = freePort();
    ChildProcess console;
    console.start({CARDCONSOLE_PATH, "--headless", "--commands", "--port", std::to_string(port), "--approved-card",
                   "1234567890", "--pacing", "device"},
                  ChildProcess::Output::Pipe, ChildProcess::Input::Pipe);
    std::this_thread::sleep_for(500ms);
    // The log lines, read and dropped meanwhile, so the console never waits
    // on a full pipe.
    std::atomic<bool> reporting{true};
    std::thread drain([&] {
        char sink[65536];
        while (reporting) {
            pollfd watched = {console.outFd(), POLLIN, 0};
            if (::poll(&watched, 1, 50) > 0)
                while (::read(console.outFd(), sink, sizeof sink) > 0) {
                }
        }
    });
    const std::vector<int> devices = connectDevices(port, settings.statisticsDevices);
    if (!devices.empty()) {
        reportSteadily(devices, settings.reportPeriod, 1);
        // Every answer in, so the console has nothing else to do.
        for (int fd : devices)
            receiveExactly(fd, answerSize, 10s);
        std::this_thread::sleep_for(300ms);
    }
    reporting = false;
    drain.join();
    if (devices.empty())
        return -1;
    while (console.readLine(100ms)) {
    }
    // Read whole here, not a line at a time: megabytes of lines, counted.
    const auto sent = Clock::now();
    console.writeInput("stats\n");
    std::string output;
    std::size_t devicesLineEnd = std::string::npos;
    long long left = -1;  // device lines still to come, once the count is read
    const auto end = sent + 30s;
    char chunk[65536];
    while (left != 0 && Clock::now() < end) {
        pollfd watched = {console.outFd(), POLLIN, 0};
        if (::poll(&watched, 1, 50) <= 0)
            continue;
        for (ssize_t got; left != 0 && (got = ::read(console.outFd(), chunk, sizeof chunk)) > 0;) {
            const std::size_t from = output.size();
            output.append(chunk, std::size_t(got));
            if (devicesLineEnd == std::string::npos) {
                const auto tag = output.find(" [stats] devices ");
                if (tag == std::string::npos || (devicesLineEnd = output.find('\n', tag)) == std::string::npos)
                    continue;
                left = std::stoll(output.substr(tag + 17));
                left -= std::count(output.begin() + std::ptrdiff_t(devicesLineEnd) + 1, output.end(), '\n');
            } else {
                left -= std::count(output.begin() + std::ptrdiff_t(from), output.end(), '\n');
            }
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    for (int fd : devices)
        ::close(fd);
    return left == 0 ? ms : -1;
}

void deviceStatistics(const Settings &settings)
{
    raiseDescriptorLimit();
    const double stallMs = stallWithDevicesView(settings);

    std::vector<double> withCpu, withoutCpu;
    for (int i = 0; i < 3; ++i) {  // alternated, so both see the same machine
        withoutCpu.push_back(windowStream(settings, Keeping::Nothing, {"--no-device-statistics"}).mainThreadCpuMs);
        withCpu.push_back(windowStream(settings, Keeping::Nothing).mainThreadCpuMs);
    }
    const double cpuRatio = percentile(withCpu, 0.5) / percentile(withoutCpu, 0.5);

    const double statsMs = headlessStatsMs(settings);
    record("b6_devices", settings.statisticsDevices);
    record("b6_worst_stall_ms", stallMs);
    record("b6_stats_cpu_ratio", cpuRatio);
    record("b6_stats_ms", statsMs);
    row("b6 %d devices, each reporting every %.1f s for %.0f s, the devices view open   window stall %.1f ms "
        "(goal: <= 50 ms)",
        settings.statisticsDevices, double(settings.reportPeriod.count()) / 1000,
        double(settings.reportPeriod.count()) * settings.reportRounds / 1000, stallMs);
    row("b6 the b2 stream with the device statistics   the receive path (main thread) used %.3fx the CPU time it used "
        "without them (goal: <= 1.05)",
        cpuRatio);
    row("b6 headless `stats` over %d devices   complete %.1f ms after the command (goal: <= 100 ms)",
        settings.statisticsDevices, statsMs);
}

// --- b7: ten thousand devices, five reports a second each ----------------

// What `cardsim load` printed at its end, and the resident memory of the
// console it loaded, once a second.
struct LoadRunFigures {
    long replies = -1;
    long wrong = -1;
    long missing = -1;
    double answersPerSecond = -1;
    double medianMs = -1;
    double p99Ms = -1;
    double maxMs = -1;
    std::vector<double> residentMb;  // the console's, each second of the run
};

void readLoadResults(const std::string &output, LoadRunFigures &figures)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::sscanf(line.c_str(), "replies %ld, wrong %ld, missing %ld", &figures.replies, &figures.wrong,
                    &figures.missing);
        std::sscanf(line.c_str(), "turnaround ms: median %lf, p99 %lf, max %lf", &figures.medianMs, &figures.p99Ms,
                    &figures.maxMs);
        std::sscanf(line.c_str(), "answers per second %lf", &figures.answersPerSecond);
    }
}

// The devices (cardsim load, a process of its own: the generator) against
// whatever listens on `port`; `console`, when given, is sampled for its
// resident memory each second meanwhile.
LoadRunFigures loadDevices(const Settings &settings, int port, int reports, const ChildProcess *console)
{
    ChildProcess load;
    load.start({CARDSIM_PATH, "--port", std::to_string(port), "--timeout", "10000", "load", "--devices",
                std::to_string(settings.loadDevices), "--reports", std::to_string(reports), "--interval", "200"});
    LoadRunFigures figures;
    std::string output, errors;
    const auto end = Clock::now() + std::chrono::seconds(60 + reports);
    while (!load.hasExited() && Clock::now() < end) {
        std::this_thread::sleep_for(1s);
        load.drainInto(output, errors);
        if (console)
            figures.residentMb.push_back(console->residentMb());
    }
    load.drainInto(output, errors);
    readLoadResults(output, figures);
    if (figures.replies < 0)
        row("b7 cardsim load gave no result: %s", errors.c_str());
    return figures;
}

// Growth after the first seconds (connecting, the first reports), in MB.
double residentGrowthMb(const std::vector<double> &residentMb)
{
    constexpr std::size_t settled = 5;
    if (residentMb.size() <= settled + 1)
        return residentMb.size() >= 2 ? residentMb.back() - residentMb.front() : 0;
    return residentMb[residentMb.size() - 2] - residentMb[settled];
}

void describeLoad(const char *title, const LoadRunFigures &figures, double cap)
{
    row("b7 %s   %ld answered (wrong %ld, missing %ld): %.0f answers/s (%.1f%% of the %.0f the devices ask); "
        "turnaround median %.2f ms, p99 %.2f ms, max %.2f ms",
        title, figures.replies, figures.wrong, figures.missing, figures.answersPerSecond,
        100 * figures.answersPerSecond / cap, cap, figures.medianMs, figures.p99Ms, figures.maxMs);
}

// Each device reports, is answered, reports again 200 ms after its answer:
// five reports a second at most, 50,000 from 10,000 devices. First against
// the minimal server (what the generator itself manages), then the headless
// console and the window, both pacing per device.
void tenThousandDevicesReporting(const Settings &settings)
{
    raiseDescriptorLimit();
    const double cap = settings.loadDevices * 5.0;
    const long long answers = (long long)(settings.loadDevices) * settings.loadReports;

    LoadRunFigures generator;
    {
        const int minimalPort = freePort();
        ChildProcess minimal;
        minimal.start({settings.bin + "/bench/baseline_server", "--port", std::to_string(minimalPort), "answer"});
        awaitLine(minimal, "ready", 10s);
        generator = loadDevices(settings, minimalPort, settings.generatorReports, nullptr);
    }

    const int headlessPort = freePort();
    LoadRunFigures console;
    {
        ChildProcess headless;
        headless.start({CARDCONSOLE_PATH, "--headless", "--port", std::to_string(headlessPort), "--approved-card",
                        "1234567890", "--pacing", "device"},
                       ChildProcess::Output::Discard);
        std::this_thread::sleep_for(500ms);
        console = loadDevices(settings, headlessPort, settings.loadReports, &headless);
    }

    const int windowPort = freePort();
    ChildProcess window;
    window.start({settings.bin + "/bench/bench_window_host", "--port", std::to_string(windowPort), "--approved-card",
                  "1234567890", "--pacing", "device", "--expect-answers", std::to_string(answers)});
    awaitLine(window, "ready", 10s);
    std::this_thread::sleep_for(300ms);
    const LoadRunFigures shown = loadDevices(settings, windowPort, settings.loadReports, &window);
    const auto answered = awaitLine(window, "answered", 30s);
    const double stallMs = answered.size() >= 4 ? std::stod(answered[3]) : -1;
    // Three lines an answer: the received and the sent one in Protocol
    // View, the card line in the card log.
    const double windowGrowthMb = residentGrowthMb(shown.residentMb);
    const double linesAfterSettling = 3 * shown.answersPerSecond
                                    * double(shown.residentMb.size() > 7 ? shown.residentMb.size() - 7 : 1);
    const double bytesPerLine = windowGrowthMb * 1024 * 1024 / linesAfterSettling;

    record("b7_devices", settings.loadDevices);
    record("b7_generator_answers_s", generator.answersPerSecond);
    record("b7_generator_p99_ms", generator.p99Ms);
    record("b7_answers_s", console.answersPerSecond);
    record("b7_median_ms", console.medianMs);
    record("b7_p99_ms", console.p99Ms);
    record("b7_max_ms", console.maxMs);
    record("b7_rss_growth_mb", residentGrowthMb(console.residentMb));
    record("b7_window_answers_s", shown.answersPerSecond);
    record("b7_window_median_ms", shown.medianMs);
    record("b7_window_p99_ms", shown.p99Ms);
    record("b7_window_max_ms", shown.maxMs);
    record("b7_worst_stall_ms", stallMs);
    record("b7_window_bytes_per_line", bytesPerLine);
    describeLoad("the generator against the minimal server", generator, cap);
    describeLoad("headless console, --pacing device", console, cap);
    row("   headless resident memory %+.1f MB after the first 5 s (lines are not kept)",
        residentGrowthMb(console.residentMb));
    describeLoad("the window, --pacing device", shown, cap);
    row("   window stall %.1f ms; resident memory %+.1f MB after the first 5 s, %.0f bytes a log line kept "
        "(goal: >= 95%% of the devices' rate, p99 <= 50 ms, stall <= 50 ms)",
        stallMs, windowGrowthMb, bytesPerLine);
}

}  // namespace

int main(int argc, char *argv[])
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--bin") && i + 1 < argc) {
            settings.bin = argv[++i];
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            settings.only = argv[++i];
        } else if (!std::strcmp(argv[i], "--paced-devices") && i + 1 < argc) {
            settings.pacedDevices = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--quick")) {
            settings.reports = 20;
            settings.windowBytes = 2LL << 20;
            settings.headlessBytes = 64LL << 20;
            settings.devices = 1000;
            settings.readSamples = 500;
            settings.pacedDevices = 200;
            settings.globallyPacedDevices = 5;
            settings.continuousReports = std::chrono::milliseconds(1000);
            settings.statisticsDevices = 300;
            settings.reportPeriod = std::chrono::milliseconds(1000);
            settings.reportRounds = 2;
            settings.loadDevices = 300;
            settings.loadReports = 10;
            settings.generatorReports = 10;
        }
    }
    if (settings.bin.empty()) {
        std::fprintf(stderr, "usage: bench_wire --bin BUILD_DIR [--quick] [--only b1|b2|b2r|b2c|b2h|b3|b4|b5|b6|b7] "
                             "[--paced-devices N]\n");
        return 2;
    }
    const auto run = [&](const char *name, void (*measure)(const Settings &)) {
        if (settings.only.empty() || settings.only == name)
            measure(settings);
    };
    run("b1", turnaround);
    run("b2", streamIntoWindow);
    run("b2r", recordingCost);
    run("b2c", captureCost);
    run("b2h", streamIntoHeadless);
    run("b3", tenThousandDevices);
    run("b4", startUp);
    run("b5", devicePacing);
    run("b6", deviceStatistics);
    run("b7", tenThousandDevicesReporting);

    std::string json = "{";
    for (const auto &[key, value] : figures) {
        char item[96];
        std::snprintf(item, sizeof item, "%s\"%s\": %.4g", json.size() > 1 ? ", " : "", key.c_str(), value);
        json += item;
    }
    std::printf("%s}\n", json.c_str());
    return spacingBroken ? 1 : 0;
}
