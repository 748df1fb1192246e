// Soak driver: starts the headless console, lets 300 misbehaving devices at
// it for a while, and checks that it survives, answers, keeps every byte and
// gives back what it took. Prints one line per check and exits non-zero when
// any fails.
//
//   soak_driver --console PATH [--seconds N] [--devices N] [--memory-slack-mb M]
#include "child_process.h"
#include "device_link.h"
#include "frame.h"
#include "free_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

const std::string approvedCard = "1234567890";

struct Options {
    std::string console;
    int seconds = 120;
    int devices = 300;
    double memorySlackMb = 5;
};

// --- the console process ------------------------------------------------

// The headless console, with what it writes counted as it comes.
class ConsoleProcess {
public:
    bool start(const std::string &path, int port)
    {
        return m_process.start({path, "--headless", "--port", std::to_string(port), "--approved-card", approvedCard});
    }

    ChildProcess &process() { return m_process; }
    int outFd() const { return m_process.outFd(); }
    int errFd() const { return m_process.errFd(); }

    // Reads what the console wrote; whole lines of standard output are counted.
    void drain()
    {
        m_process.drainInto(m_partial, m_errors);
        std::size_t start = 0;
        for (std::size_t end; (end = m_partial.find('\n', start)) != std::string::npos; start = end + 1)
            countLine(std::string_view(m_partial).substr(start, end - start));
        m_partial.erase(0, start);
    }

    bool listening() const { return m_listening; }
    std::uint64_t receivedBytes() const { return m_receivedBytes; }
    std::uint64_t receivedSum() const { return m_receivedSum; }
    const std::string &errors() const { return m_errors; }

private:
    void countLine(std::string_view line)
    {
        static constexpr std::string_view received = "[protocol]      Re: ";
        if (const auto at = line.find(received); at != std::string_view::npos) {
            const std::string_view hex = line.substr(at + received.size());
            for (std::size_t i = 0; i + 2 <= hex.size(); i += 3) {
                m_receivedSum += std::stoul(std::string(hex.substr(i, 2)), nullptr, 16);
                ++m_receivedBytes;
            }
        } else if (line.find("[protocol] Listen start") != std::string_view::npos) {
            m_listening = true;
        }
    }

    ChildProcess m_process;
    bool m_listening = false;
    std::string m_partial, m_errors;
    std::uint64_t m_receivedBytes = 0, m_receivedSum = 0;
};

// --- devices ------------------------------------------------------------

std::mt19937 randomness(20261214);

int randomBetween(int low, int high) { return std::uniform_int_distribution<int>(low, high)(randomness); }
bool chance(double p) { return std::bernoulli_distribution(p)(randomness); }

// Bytes that never hold 0x10, so no read of them can pass for a card report.
std::string randomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (char &b : bytes) {
        int value = randomBetween(0, 254);
        b = char(value >= 0x10 ? value + 1 : value);
    }
    return bytes;
}

std::string twoHexDigits(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 15], digits[value & 15]};
}

// The console's answer, worked out here rather than by the console's code:
// STX, LEN 6, the ID, F and 1 or 2, and the XOR of LEN..command in hex.
std::string expectedReply(const std::string &id, bool approve)
{
    const char command = approve ? '1' : '2';
    const int check = 0x06 ^ id[0] ^ id[1] ^ 'F' ^ command;
    return std::string{'\x02', '\x06', id[0], id[1], 'F', command} + twoHexDigits(check);
}

struct Tally {
    std::uint64_t bytesSent = 0, byteSum = 0;
    int reports = 0, answered = 0, wrongAnswers = 0, missingAnswers = 0, unexpectedBytes = 0;
    int connects = 0, resets = 0, connectFailures = 0;
};
Tally tally;

// One device connection with a queue of bytes the kernel has not taken yet.
struct Connection {
    std::unique_ptr<DeviceLink> link;
    std::string outbox, inbox;
    bool closeWhenSent = false;

    int fd() const { return link ? link->descriptor() : -1; }
};

class Devices {
public:
    Devices(int epoll, int port) : m_epoll(epoll), m_port(port) {}

    // Connects from `address`; null when the console could not be reached.
    Connection *open(const std::string &address)
    {
        try {
            auto connection = std::make_unique<Connection>();
            connection->link = std::make_unique<DeviceLink>(DeviceLink::connectTo("127.0.0.1", m_port, address, 3s));
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = connection->fd();
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, connection->fd(), &event);
            ++tally.connects;
            Connection *raw = connection.get();
            m_byFd[raw->fd()] = std::move(connection);
            return raw;
        } catch (const std::exception &) {
            ++tally.connectFailures;
            return nullptr;
        }
    }

    void send(Connection *c, const std::string &bytes, bool countBytes = true)
    {
        if (countBytes)
            count(bytes);
        c->outbox += bytes;
        flush(c);
    }

    // An urgent byte, then ordinary ones.
    void sendUrgent(Connection *c)
    {
        const std::string urgent = randomBytes(1);
        if (!c->outbox.empty() || ::send(c->fd(), urgent.data(), 1, MSG_OOB | MSG_NOSIGNAL) != 1)
            return;
        count(urgent);
        send(c, randomBytes(std::size_t(randomBetween(1, 40))));
    }

    // An orderly close once everything queued has gone out.
    void close(Connection *c)
    {
        c->closeWhenSent = true;
        flush(c);
    }

    void reset(Connection *c)
    {
        ++tally.resets;
        const int fd = c->fd();
        c->link->reset();
        m_byFd.erase(fd);
    }

    void onReady(int fd, std::uint32_t events)
    {
        const auto found = m_byFd.find(fd);
        if (found == m_byFd.end())
            return;
        Connection *c = found->second.get();
        if (events & EPOLLIN)
            c->inbox += c->link->takeAvailable();
        if (events & EPOLLOUT)
            flush(c);
    }

    std::size_t live() const { return m_byFd.size(); }

private:
    void count(const std::string &bytes)
    {
        tally.bytesSent += bytes.size();
        for (unsigned char b : bytes)
            tally.byteSum += b;
    }

    void flush(Connection *c)
    {
        while (!c->outbox.empty()) {
            const ssize_t sent = ::send(c->fd(), c->outbox.data(), c->outbox.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            c->outbox.erase(0, std::size_t(sent));
        }
        epoll_event event{};
        event.events = EPOLLIN | (c->outbox.empty() ? 0u : unsigned(EPOLLOUT));
        event.data.fd = c->fd();
        ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c->fd(), &event);
        if (c->outbox.empty() && c->closeWhenSent) {
            const int fd = c->fd();
            c->link->close();
            m_byFd.erase(fd);
        }
    }

    int m_epoll;
    int m_port;
    std::map<int, std::unique_ptr<Connection>> m_byFd;
};

// A device that reports cards on one connection for the whole run and checks
// each answer. A few never read until the end.
struct Reporter {
    Connection *connection = nullptr;
    std::string id;
    bool reads = true;
    std::vector<std::string> expected;  // replies owed, in order
    Clock::time_point nextReport, lastReport;
};

// --- the run ------------------------------------------------------------

class Soak {
public:
    Soak(const Options &options, int port) : m_options(options), m_port(port), m_epoll(::epoll_create1(EPOLL_CLOEXEC)), m_devices(m_epoll, port) {}

    int run()
    {
        if (!m_console.start(m_options.console, m_port))
            return fail("the console could not be started");
        watch(m_console.outFd());
        watch(m_console.errFd());
        if (!spinUntil([&] { return m_console.listening(); }, 10s))
            return fail("the console did not start listening");
        // "Listen start" is logged just before the socket listens.
        spinFor(100ms);

        // Warm up: one answered report, so the pause's first use is in the
        // baseline, then take the baseline.
        if (!freshDeviceAnswered("127.6.0.1"))
            return fail("no answer to the first report (" + std::to_string(m_console.receivedBytes()) + " bytes shown)");
        spinFor(500ms);
        const long descriptorsAtStart = m_console.process().openDescriptors();
        const double memoryAtStart = m_console.process().residentMb();

        setUpReporters();
        const auto phase = std::chrono::milliseconds(m_options.seconds * 1000 / 3);

        // Phase 1: orderly devices only. Every byte sent must show up.
        const Tally before = tally;
        const std::uint64_t shownBefore = m_console.receivedBytes(), sumBefore = m_console.receivedSum();
        spinWithLoad(phase, [&] { chatter(); });
        closeChatter();
        m_reportsPaused = true;  // nothing new while the count settles
        const std::uint64_t owed = tally.bytesSent - before.bytesSent;
        spinUntil([&] { return m_console.receivedBytes() - shownBefore >= owed; }, 20s);
        spinFor(200ms);  // anything beyond would be a byte shown twice
        const std::uint64_t shown = m_console.receivedBytes() - shownBefore;
        m_reportsPaused = false;
        check(shown == owed && m_console.receivedSum() - sumBefore == tally.byteSum - before.byteSum,
              "every byte of the orderly phase is in a Re line",
              std::to_string(shown) + " of " + std::to_string(owed) + " bytes");

        // Phase 2: resets, mid-frame and during the reply's pause.
        spinWithLoad(phase, [&] { resetting(); });
        // Phase 3: everything at once, with connection bursts.
        spinWithLoad(phase, [&] {
            chatter();
            resetting();
            if (chance(0.002))
                connectionBurst(200);
        });
        closeChatter();
        const auto loadStopped = Clock::now();
        settleReporters();

        spinUntil([&] { return Clock::now() - loadStopped >= 1s; }, 2s);
        const double cpuBefore = m_console.process().cpuSeconds();
        spinFor(1s);
        const double cpuIdle = m_console.process().cpuSeconds() - cpuBefore;
        check(cpuIdle < 0.05, "CPU idle within a second after the load", std::to_string(cpuIdle) + " s of CPU in the next second");

        check(freshDeviceAnswered("127.6.0.2"), "a fresh device is answered", "");
        check(tally.wrongAnswers == 0 && tally.missingAnswers == 0 && tally.unexpectedBytes == 0,
              "every qualifying report answered exactly once, rightly",
              std::to_string(tally.reports) + " reports, " + std::to_string(tally.answered) + " answered, "
                  + std::to_string(tally.wrongAnswers) + " wrong, " + std::to_string(tally.missingAnswers)
                  + " missing, " + std::to_string(tally.unexpectedBytes) + " unexpected bytes");

        for (Reporter &r : m_reporters)
            m_devices.close(r.connection);
        m_reporters.clear();
        long descriptors = 0;
        spinUntil([&] { return (descriptors = m_console.process().openDescriptors()) == descriptorsAtStart; }, 5s);
        check(descriptors == descriptorsAtStart, "open descriptors back to their start",
              std::to_string(descriptors) + " now, " + std::to_string(descriptorsAtStart) + " at start");
        const double memoryGrowth = m_console.process().residentMb() - memoryAtStart;
        check(memoryGrowth <= m_options.memorySlackMb, "memory back within a few MB of its start",
              std::to_string(memoryGrowth) + " MB more than at start (allowed " + std::to_string(m_options.memorySlackMb) + ")");

        int status = 0;
        const auto took = m_console.process().terminate(1000ms, status, [&] { m_console.drain(); });
        m_console.drain();
        check(took && *took <= 1000ms && WIFEXITED(status) && WEXITSTATUS(status) == 0,
              "SIGTERM ends it within a second, status 0",
              took ? std::to_string(took->count()) + " ms, status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) : "still running");
        const std::string &errors = m_console.errors();
        const bool sanitizerSpoke = errors.find("Sanitizer") != std::string::npos || errors.find("runtime error:") != std::string::npos;
        check(!sanitizerSpoke, "no crash and no sanitizer report", sanitizerSpoke ? errors.substr(errors.find("==")) : "");

        std::printf("load: %d connections, %d resets, %d connect failures, %llu bytes sent, %d reports\n",
                    tally.connects, tally.resets, tally.connectFailures,
                    static_cast<unsigned long long>(tally.bytesSent), tally.reports);
        std::printf("%d passed, %d failed\n", m_passed, m_failed);
        return m_failed == 0 ? 0 : 1;
    }

private:
    int fail(const std::string &why)
    {
        std::printf("FAIL %s\n%s", why.c_str(), m_console.errors().c_str());
        std::printf("0 passed, 1 failed\n");
        return 1;
    }

    void check(bool ok, const std::string &what, const std::string &detail)
    {
        std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
        std::fflush(stdout);
        ++(ok ? m_passed : m_failed);
    }

    void watch(int fd)
    {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    }

    // One turn: whatever is ready, then the reporters' bookkeeping.
    void turn(std::chrono::milliseconds wait)
    {
        epoll_event events[256];
        const int ready = ::epoll_wait(m_epoll, events, 256, int(wait.count()));
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_console.outFd() || fd == m_console.errFd())
                m_console.drain();
            else
                m_devices.onReady(fd, events[i].events);
        }
        m_console.drain();
        serveReporters();
        discardChatterReplies();
    }

    void spinFor(std::chrono::milliseconds duration)
    {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end)
            turn(5ms);
    }

    bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() >= end || m_console.process().hasExited())
                return false;
            turn(5ms);
        }
        return true;
    }

    void spinWithLoad(std::chrono::milliseconds duration, const std::function<void()> &load)
    {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end && !m_console.process().hasExited()) {
            load();
            turn(2ms);
        }
    }

    std::string nextAddress(int block)
    {
        const int n = m_addressCounter++;
        return "127." + std::to_string(block) + "." + std::to_string((n / 250) % 250) + "." + std::to_string(n % 250 + 1);
    }

    // --- reporters: the answers that must come exactly once --------------

    void setUpReporters()
    {
        for (int i = 0; i < 12; ++i) {
            Reporter r;
            r.connection = m_devices.open("127.3.0." + std::to_string(i + 1));
            r.id = twoHexDigits(i + 1);
            r.reads = i >= 2;  // the first two stop reading until the end
            r.nextReport = Clock::now() + std::chrono::milliseconds(randomBetween(100, 3000));
            if (r.connection)
                m_reporters.push_back(r);
        }
    }

    void serveReporters()
    {
        const auto now = Clock::now();
        for (Reporter &r : m_reporters) {
            if (r.reads)
                collectAnswers(r);
            const bool waiting = r.reads && !r.expected.empty();
            if (m_reportsStopped || m_reportsPaused || waiting || now < r.nextReport)
                continue;
            const bool approve = chance(0.5);
            const std::string card = approve ? approvedCard : "99999" + std::to_string(randomBetween(10000, 99999));
            m_devices.send(r.connection, buildCardReportFrame(r.id, card));
            r.expected.push_back(expectedReply(r.id, approve));
            r.lastReport = now;
            // About three answers a second from all of them: each answer is
            // followed by the console's 200 ms pause.
            r.nextReport = now + std::chrono::milliseconds(randomBetween(2500, 5500));
            ++tally.reports;
        }
    }

    // Answers owed are compared in order; what arrives beyond them is wrong.
    void collectAnswers(Reporter &r)
    {
        std::string &inbox = r.connection->inbox;
        inbox += r.connection->link->takeAvailable();
        while (!r.expected.empty() && inbox.size() >= r.expected.front().size()) {
            const std::string got = inbox.substr(0, r.expected.front().size());
            inbox.erase(0, got.size());
            ++(got == r.expected.front() ? tally.answered : tally.wrongAnswers);
            r.expected.erase(r.expected.begin());
        }
        if (r.expected.empty() && !inbox.empty()) {
            tally.unexpectedBytes += int(inbox.size());
            inbox.clear();
        }
        if (!r.expected.empty() && r.reads && Clock::now() - r.lastReport > 30s) {
            tally.missingAnswers += int(r.expected.size());
            r.expected.clear();
        }
    }

    void settleReporters()
    {
        m_reportsStopped = true;
        for (Reporter &r : m_reporters)
            r.reads = true;
        spinUntil([&] {
            return std::all_of(m_reporters.begin(), m_reporters.end(), [](const Reporter &r) { return r.expected.empty(); });
        }, 30s);
        spinFor(300ms);  // anything more would be a second answer
        for (Reporter &r : m_reporters) {
            collectAnswers(r);
            tally.missingAnswers += int(r.expected.size());
            r.expected.clear();
        }
    }

    // --- the misbehaving rest -------------------------------------------

    // Devices that connect, send every kind of byte, and close in order.
    void chatter()
    {
        const int slots = m_options.devices - int(m_reporters.size());
        while (int(m_chatter.size()) < slots && chance(0.3)) {
            if (Connection *c = m_devices.open(nextAddress(4)))
                m_chatter.push_back(c);
        }
        if (m_chatter.empty())
            return;
        Connection *c = m_chatter[std::size_t(randomBetween(0, int(m_chatter.size()) - 1))];
        switch (randomBetween(0, 9)) {
        case 0: case 1: case 2:
            m_devices.send(c, randomBytes(std::size_t(randomBetween(1, 200))));
            break;
        case 3:
            m_devices.sendUrgent(c);
            break;
        case 4:
            if (chance(0.1))
                m_devices.send(c, randomBytes(std::size_t(randomBetween(2000, 64000))));
            break;
        case 5: {
            // A report (never answered: command B1) split over two sends.
            const std::string frame = buildCardReportFrame("0" + twoHexDigits(randomBetween(0, 15)).substr(1), "1111122222");
            std::string noAnswer = frame;
            noAnswer[4] = 'B';
            const std::size_t cut = std::size_t(randomBetween(1, 17));
            m_devices.send(c, noAnswer.substr(0, cut));
            m_devices.send(c, noAnswer.substr(cut));
            break;
        }
        case 6: {
            // Two unanswered reports merged into one send.
            std::string two = buildCardReportFrame("0A", "3333344444") + buildCardReportFrame("0B", "5555566666");
            two[4] = two[22] = 'C';
            m_devices.send(c, two);
            break;
        }
        default:
            if (chance(0.2)) {
                m_devices.close(c);
                m_chatter.erase(std::find(m_chatter.begin(), m_chatter.end(), c));
            }
        }
    }

    void closeChatter()
    {
        for (Connection *c : m_chatter)
            m_devices.close(c);
        m_chatter.clear();
    }

    void discardChatterReplies()
    {
        for (Connection *c : m_chatter) {
            if (!c->inbox.empty()) {
                tally.unexpectedBytes += int(c->inbox.size());
                c->inbox.clear();
            }
        }
    }

    // Devices that reset: at once, mid-frame, or in the reply's pause.
    void resetting()
    {
        if (!chance(0.05))
            return;
        Connection *c = m_devices.open(nextAddress(5));
        if (!c)
            return;
        switch (randomBetween(0, 3)) {
        case 0:
            m_devices.reset(c);
            break;
        case 1:
            m_devices.send(c, buildCardReportFrame("01", approvedCard).substr(0, std::size_t(randomBetween(1, 15))), false);
            spinFor(std::chrono::milliseconds(randomBetween(0, 20)));
            m_devices.reset(c);
            break;
        case 2:
            m_devices.send(c, randomBytes(std::size_t(randomBetween(1, 3000))), false);
            m_devices.reset(c);
            break;
        default: {
            // A qualifying report; reset as soon as its answer is in, while
            // the console pauses after sending it.
            m_devices.send(c, buildCardReportFrame("0F", approvedCard), false);
            spinUntil([&] { return c->inbox.size() >= 8 || c->link->peerClosed(); }, 3s);
            m_devices.reset(c);
        }
        }
    }

    void connectionBurst(int count)
    {
        std::vector<Connection *> burst;
        for (int i = 0; i < count; ++i) {
            if (Connection *c = m_devices.open(nextAddress(7)))
                burst.push_back(c);
        }
        spinFor(100ms);
        for (Connection *c : burst)
            m_devices.close(c);
    }

    bool freshDeviceAnswered(const std::string &address)
    {
        Connection *c = m_devices.open(address);
        if (!c)
            return false;
        m_devices.send(c, buildCardReportFrame("0E", approvedCard), false);
        const bool answered = spinUntil([&] { return c->inbox.size() >= 8; }, 5s)
                           && c->inbox.substr(0, 8) == expectedReply("0E", true);
        m_devices.close(c);
        return answered;
    }

    Options m_options;
    int m_port;
    int m_epoll;
    ConsoleProcess m_console;
    Devices m_devices;
    std::vector<Reporter> m_reporters;
    std::vector<Connection *> m_chatter;
    bool m_reportsStopped = false;
    bool m_reportsPaused = false;
    int m_addressCounter = 0;
    int m_passed = 0, m_failed = 0;
};


}  // namespace

int main(int argc, char *argv[])
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--console")
            options.console = value;
        else if (name == "--seconds")
            options.seconds = std::stoi(value);
        else if (name == "--devices")
            options.devices = std::stoi(value);
        else if (name == "--memory-slack-mb")
            options.memorySlackMb = std::stod(value);
    }
    if (options.console.empty()) {
        std::fprintf(stderr, "usage: soak_driver --console PATH [--seconds N] [--devices N] [--memory-slack-mb M]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return Soak(options, freePort()).run();
}
