// The console on the wire, each figure measured against its baseline in this
// one run: turnaround (b1), a byte stream into the window (b2), the same
// with Protocol View recorded to a file (b2r) or the traffic captured to a
// pcap file (b2c) and into the headless console (b2h), ten thousand devices (b3), start-up (b4). Prints a table, then one
// JSON object as its last line.
//   bench_wire --bin DIR [--quick] [--only NAME]
#include "child_process.h"
#include "frame.h"
#include "free_port.h"
#include "percentile.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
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
    std::string only;  // one of b1 b2 b2r b2h b3 b4, for profiling
};

std::map<std::string, double> figures;

void record(const std::string &key, double value) { figures[key] = value; }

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

long long steadyNanoseconds() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }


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
        if (::poll(&watched, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count())) <= 0)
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

void turnaround(const Settings &settings)
{
    const int consolePort = freePort(), baselinePort = freePort();
    ChildProcess console, baseline;
    console.start({settings.bin + "/bench/bench_window_host", "--port", std::to_string(consolePort), "--approved-card", "1234567890"});
    baseline.start({settings.bin + "/bench/baseline_server", "--port", std::to_string(baselinePort), "answer"});
    awaitLine(console, "ready", 10s);
    awaitLine(baseline, "ready", 10s);
    std::this_thread::sleep_for(300ms);
    const int toConsole = connectFrom("127.0.1.1", consolePort), toBaseline = connectFrom("127.0.1.1", baselinePort);
    const std::string report = buildCardReportFrame("01", "1234567890");
    std::vector<double> consoleMs, baselineMs;
    for (int i = 0; i < settings.reports; ++i) {
        const auto sent = Clock::now();
        sendAll(toConsole, report.data(), report.size());
        if (receiveExactly(toConsole, 8, 5s))
            consoleMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        const auto baselineSent = Clock::now();
        sendAll(toBaseline, report.data(), report.size());
        if (receiveExactly(toBaseline, 8, 5s))
            baselineMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - baselineSent).count());
        std::this_thread::sleep_until(sent + 260ms);  // the console's pause is over
    }
    ::close(toConsole);
    ::close(toBaseline);
    const double median = percentile(consoleMs, 0.5) * 1000, baselineMedian = percentile(baselineMs, 0.5) * 1000;
    record("b1_median_us", median);
    record("b1_baseline_median_us", baselineMedian);
    record("b1_ratio", median / baselineMedian);
    record("b1_p99_ms", percentile(consoleMs, 0.99));
    record("b1_answered", double(consoleMs.size()));
    row("b1 turnaround, %d reports    median %.0f us, baseline %.0f us -> %.2fx; p99 %.3f ms (goal: <= 2x, p99 <= 1 ms)",
        settings.reports, median, baselineMedian, median / baselineMedian, percentile(consoleMs, 0.99));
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

WindowStream windowStream(const Settings &settings, Keeping keeping)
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
    row("b2c capturing the traffic to a pcap file  %.1f MB/s against %.1f MB/s without: %.1f%% slower; the receive path "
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
    const double mbPerSecond = megabytes / (std::stod(shown[2]) / 1000), baselineMbPerSecond = megabytes / (std::stod(formatted[2]) / 1000);
    const double bytesPerDeviceByte = (rssAfter - rssBefore) * 1024 * 1024 / double(settings.windowBytes);
    record("b2_mb_s", mbPerSecond);
    record("b2_baseline_mb_s", baselineMbPerSecond);
    record("b2_worst_stall_ms", std::stod(shown[3]));
    record("b2_bytes_per_device_byte", bytesPerDeviceByte);
    row("b2 %lld MB into the window      %.1f MB/s, baseline %.0f MB/s; worst stall %.1f ms; %.2f bytes kept per device byte "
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

std::string deviceAddress(int n) { return "127.3." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1); }

void tenThousandDevices(const Settings &settings)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < rlim_t(settings.devices + 100)) {
        row("b3 skipped: the descriptor limit (%lu) is below %d devices", (unsigned long)limit.rlim_cur, settings.devices);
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
    row("b3 %d devices (connecting within %.3f s)   accepted in %.2f s, listed in %.2f s (goal: 2 s); read %.1f us alone, %.1f/%.1f us (first/last) "
        "among them -> %.2fx (goal: 1.5x); tick %.2f ms filling, %.2f ms at rest (goal: 16 ms); %.0f bytes per connection",
        settings.devices, connectLoopSeconds, acceptSeconds, listedSeconds, readAlone, readFirst, readLast, ratio, std::stod(listed[3]),
        std::stod(listed[4]), bytesPerConnection);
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

}  // namespace

int main(int argc, char *argv[])
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--bin") && i + 1 < argc) {
            settings.bin = argv[++i];
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            settings.only = argv[++i];
        } else if (!std::strcmp(argv[i], "--quick")) {
            settings.reports = 20;
            settings.windowBytes = 2LL << 20;
            settings.headlessBytes = 64LL << 20;
            settings.devices = 1000;
            settings.readSamples = 500;
        }
    }
    if (settings.bin.empty()) {
        std::fprintf(stderr, "usage: bench_wire --bin BUILD_DIR [--quick] [--only b1|b2|b2r|b2c|b2h|b3|b4]\n");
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

    std::string json = "{";
    for (const auto &[key, value] : figures) {
        char item[96];
        std::snprintf(item, sizeof item, "%s\"%s\": %.4g", json.size() > 1 ? ", " : "", key.c_str(), value);
        json += item;
    }
    std::printf("%s}\n", json.c_str());
    return 0;
}
