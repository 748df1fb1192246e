// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenario.h"

#include "expected_reply.h"
#include "frame.h"

#include <cstdio>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs the whole soak against one console and judges it: a baseline, three load phases, then
// checks of recovery and exit. Waiting and loading both go through turn(), which polls the epoll
// descriptor, drains the console, serves the reporters and empties the chatter's inboxes. A step
// that waits must therefore spin rather than sleep, or all of that stops. The descriptor made here
// has to exist before the pool, which copies its number, and the pool, reporters and chatter draw
// on one random source.
Scenario::Scenario(const SoakOptions &options, int port)
    : m_options(options),
      m_port(port),
      m_epoll(::epoll_create1(EPOLL_CLOEXEC)),
      m_pool(m_epoll, port, m_random),
      m_reporters(m_pool, m_random, m_answers, options.approvedCard),
      m_chatter(m_pool, m_random, m_answers)
{
}

Scenario::~Scenario()
{
    ::close(m_epoll);
}

int Scenario::run()
{
    if (!m_console.start(m_options.console, m_port, m_options.approvedCard))
        return Checks::abandon("the console could not be started", m_console.errors());
    watch(m_console.outFd());
    watch(m_console.errFd());
    if (!spinUntil([&] { return m_console.listening(); }, 10s))
        return Checks::abandon("the console did not start listening", m_console.errors());
    // "Listen start" is logged just before the socket listens.
    spinFor(100ms);

    // Warm up: one answered report, so the pause's first use is in the
    // baseline, then take the baseline.
    if (!freshDeviceAnswered("127.6.0.1"))
        return Checks::abandon("no answer to the first report (" + std::to_string(m_console.receivedBytes())
                                   + " bytes shown)",
                               m_console.errors());
    // Gives the console time to be done with the closed warm-up device before its descriptors and
    // memory are read as the baseline.
    spinFor(500ms);
    const long descriptorsAtStart = m_console.process().openDescriptors();
    const double memoryAtStart = m_console.process().residentMb();

    m_reporters.connect();
    // A third of the run for each of the three phases: 100 seconds give 33333 ms.
    const auto phase = std::chrono::milliseconds(m_options.seconds * 1000 / 3);

    orderlyPhase(phase);
    // Resets, mid-frame and during the reply's pause.
    spinWithLoad(phase, [&] { resetting(); });
    // Everything at once, with connection bursts.
    spinWithLoad(phase, [&] {
        chatter();
        resetting();
        if (m_random.chance(0.002))
            connectionBurst(200);
    });
    m_chatter.closeAll();
    const auto loadStopped = Clock::now();
    settleReporters();

    // Counts from the end of the load, so time spent settling the reporters is included; if that
    // took a second or more, this returns at once.
    spinUntil([&] { return Clock::now() - loadStopped >= 1s; }, 2s);
    const double cpuBefore = m_console.process().cpuSeconds();
    spinFor(1s);
    const double cpuIdle = m_console.process().cpuSeconds() - cpuBefore;
    m_checks.check(cpuIdle < 0.05, "CPU idle within a second after the load",
                   std::to_string(cpuIdle) + " s of CPU in the next second");

    m_checks.check(freshDeviceAnswered("127.6.0.2"), "a fresh device is answered", "");
    // The counters are shared with the chatter, so a byte sent to a device that was owed nothing
    // fails this check too.
    m_checks.check(m_answers.wrong == 0 && m_answers.missing == 0 && m_answers.unexpectedBytes == 0,
                   "every qualifying report answered exactly once, rightly",
                   std::to_string(m_answers.reports) + " reports, " + std::to_string(m_answers.answered) + " answered, "
                       + std::to_string(m_answers.wrong) + " wrong, " + std::to_string(m_answers.missing) + " missing, "
                       + std::to_string(m_answers.unexpectedBytes) + " unexpected bytes");

    // The baseline was taken before the reporters connected, so they must be gone before the
    // descriptor count can match it.
    m_reporters.closeAll();
    long descriptors = 0;
    // The condition stores each reading, so the check and its message use the very value the wait
    // ended on.
    spinUntil([&] { return (descriptors = m_console.process().openDescriptors()) == descriptorsAtStart; }, 5s);
    m_checks.check(descriptors == descriptorsAtStart, "open descriptors back to their start",
                   std::to_string(descriptors) + " now, " + std::to_string(descriptorsAtStart) + " at start");
    const double memoryGrowth = m_console.process().residentMb() - memoryAtStart;
    m_checks.check(memoryGrowth <= m_options.memorySlackMb, "memory back within a few MB of its start",
                   std::to_string(memoryGrowth) + " MB more than at start (allowed "
                       + std::to_string(m_options.memorySlackMb) + ")");

    int status = 0;
    // Output is drained during the wait, so that the console is not held up by unread output while
    // it shuts down; the drain after it takes what is left.
    const auto took = m_console.process().terminate(1000ms, status, [&] { m_console.drain(); });
    m_console.drain();
    // An end by signal fails here as well: WIFEXITED is false, and the message shows status -1.
    m_checks.check(took && *took <= 1000ms && WIFEXITED(status) && WEXITSTATUS(status) == 0,
                   "SIGTERM ends it within a second, status 0",
                   took ? std::to_string(took->count()) + " ms, status "
                              + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                        : "still running");
    const std::string &errors = m_console.errors();
    const bool sanitizerSpoke = errors.find("Sanitizer") != std::string::npos
                             || errors.find("runtime error:") != std::string::npos;
    m_checks.check(!sanitizerSpoke, "no crash and no sanitizer report",
                   sanitizerSpoke ? errors.substr(errors.find("==")) : "");

    const Traffic &traffic = m_pool.traffic();
    std::printf("load: %d connections, %d resets, %d connect failures, %llu bytes sent, %d reports\n", traffic.connects,
                traffic.resets, traffic.connectFailures, static_cast<unsigned long long>(traffic.bytesSent),
                m_answers.reports);
    return m_checks.summarize();
}

// Orderly devices only: every byte they send must show up in a "Re:" line,
// once.
void Scenario::orderlyPhase(std::chrono::milliseconds duration)
{
    // A copy, since traffic() returns a reference to counters that go on rising.
    const Traffic before = m_pool.traffic();
    const std::uint64_t shownBefore = m_console.receivedBytes(), sumBefore = m_console.receivedSum();
    spinWithLoad(duration, [&] { chatter(); });
    m_chatter.closeAll();
    m_reporters.pause(true);  // nothing new while the count settles
    // The pool counts bytes as they are queued, not as they leave. With the chatter closed and the
    // reporters paused this figure is final, even if some bytes still wait in an outbox.
    const std::uint64_t owed = m_pool.traffic().bytesSent - before.bytesSent;
    spinUntil([&] { return m_console.receivedBytes() - shownBefore >= owed; }, 20s);
    spinFor(200ms);  // anything beyond would be a byte shown twice
    const std::uint64_t shown = m_console.receivedBytes() - shownBefore;
    m_reporters.pause(false);
    // The sum catches a byte shown with a wrong value, which the count alone would let through.
    // The order of the bytes is not compared.
    m_checks.check(shown == owed && m_console.receivedSum() - sumBefore == m_pool.traffic().byteSum - before.byteSum,
                   "every byte of the orderly phase is in a Re line",
                   std::to_string(shown) + " of " + std::to_string(owed) + " bytes");
}

void Scenario::watch(int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
}

void Scenario::turn(std::chrono::milliseconds wait)
{
    epoll_event events[256];
    const int ready = ::epoll_wait(m_epoll, events, 256, int(wait.count()));
    for (int i = 0; i < ready; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_console.outFd() || fd == m_console.errFd())
            m_console.drain();
        else
            m_pool.onReady(fd, events[i].events);
    }
    m_console.drain();
    // By now onReady() has filled the inboxes. Those of the reporters and the chatter are emptied
    // here; any other connection's is left for whoever opened it, as resetting() and
    // freshDeviceAnswered() need.
    m_reporters.serve();
    m_chatter.discardReplies();
}

void Scenario::spinFor(std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
        turn(5ms);
}

bool Scenario::spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    // The condition is tested before the limit, so one that already holds returns true without a
    // turn. A console that has exited ends the wait early with false.
    while (!done()) {
        if (Clock::now() >= end || m_console.process().hasExited())
            return false;
        turn(5ms);
    }
    return true;
}

void Scenario::spinWithLoad(std::chrono::milliseconds duration, const std::function<void()> &load)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end && !m_console.process().hasExited()) {
        // A load may spin turns of its own, as resetting() does for up to 3 s, so a phase can run
        // past its end by that much.
        load();
        turn(2ms);
    }
}

std::string Scenario::nextAddress(int block)
{
    const int n = m_addressCounter++;
    return "127." + std::to_string(block) + "." + std::to_string((n / 250) % 250) + "." + std::to_string(n % 250 + 1);
}

void Scenario::chatter()
{
    // The reporters count towards the total: with 50 devices asked for and 12 reporters, the
    // chatter is topped up towards 38.
    m_chatter.act(m_options.devices - int(m_reporters.count()), [&] { return nextAddress(4); });
}

// Devices that reset: at once, mid-frame, or in the reply's pause.
void Scenario::resetting()
{
    if (!m_random.chance(0.05))
        return;
    Connection *c = m_pool.open(nextAddress(5));
    if (!c)
        return;
    switch (m_random.between(0, 3)) {
    case 0: m_pool.reset(c); break;
    case 1:
        // At most 15 of the frame's 18 bytes go out, so the console never gets a whole report from
        // this device.
        m_pool.send(c,
                    buildCardReportFrame("01", m_options.approvedCard).substr(0, std::size_t(m_random.between(1, 15))),
                    false);
        spinFor(std::chrono::milliseconds(m_random.between(0, 20)));
        m_pool.reset(c);
        break;
    case 2:
        m_pool.send(c, m_random.bytesWithoutReportLength(std::size_t(m_random.between(1, 3000))), false);
        m_pool.reset(c);
        break;
    default: {
        // A qualifying report; reset as soon as its answer is in, while
        // the console pauses after sending it.
        m_pool.send(c, buildCardReportFrame("0F", m_options.approvedCard), false);
        // Ends on a whole 8-byte answer, on the console closing the connection, or after 3 s. The
        // turns in between cannot destroy c, as neither the reporters nor the chatter hold it.
        spinUntil([&] { return c->inbox.size() >= 8 || c->link->peerClosed(); }, 3s);
        m_pool.reset(c);
    }
    }
}

void Scenario::connectionBurst(int count)
{
    std::vector<Connection *> burst;
    for (int i = 0; i < count; ++i) {
        if (Connection *c = m_pool.open(nextAddress(7)))
            burst.push_back(c);
    }
    // Holds the connections open together for a moment, so the console has them all at once before
    // they close.
    spinFor(100ms);
    for (Connection *c : burst)
        m_pool.close(c);
}

void Scenario::settleReporters()
{
    m_reporters.stopReporting();
    // Queues that collectAnswers() wrote off are empty too, so success here does not prove that
    // each answer came; the missing count tells.
    spinUntil([&] { return m_reporters.allAnswered(); }, 30s);
    spinFor(300ms);  // anything more would be a second answer
    m_reporters.giveUpWaiting();
}

bool Scenario::freshDeviceAnswered(const std::string &address)
{
    Connection *c = m_pool.open(address);
    if (!c)
        return false;
    m_pool.send(c, buildCardReportFrame("0E", m_options.approvedCard), false);
    // The inbox is compared only after the wait succeeded, and only its first 8 bytes.
    const bool answered = spinUntil([&] { return c->inbox.size() >= 8; }, 5s)
                       && c->inbox.substr(0, 8) == expectedReply("0E", true);
    // The verdict is taken before this, because close() destroys c as soon as its outbox is empty.
    m_pool.close(c);
    return answered;
}
