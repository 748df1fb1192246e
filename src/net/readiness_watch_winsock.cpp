// SPDX-License-Identifier: GPL-3.0-or-later
// The readiness watch on Winsock. Windows has no epoll: every connection's
// socket signals one event object (WSAEventSelect), which one
// QWinEventNotifier watches, and each wake-up asks WSAPoll which sockets are
// ready. WSAPoll rather than select: it takes any number of sockets (select
// takes FD_SETSIZE, 64 unless rebuilt larger, and copies its sets on every
// call), it reports in poll's terms as epoll does, and its known fault
// (a failed outgoing connect goes unreported) cannot meet a server. A
// wake-up costs in proportion to the connections watched, not to those
// ready: the price of having no epoll.
#include "readiness_watch.h"

#include <QTimer>
#include <QWinEventNotifier>

#include <winsock2.h>

#include <utility>

struct ReadinessWatch::Polled {
    int fd;
    short events;  // POLLRDNORM, POLLWRNORM as asked; none: not polled
    std::uint64_t serial;
};

namespace {

// The same bounds as the epoll watch's: per wake-up, the ready watchers
// served, the read events one may run in a row, and the time.
constexpr int readyWatchersPerWakeUp = 64;
constexpr int readEventsPerWatcher = 16;
constexpr std::chrono::milliseconds turnBudget(20);

// What a connection's socket signals the watch's event for: whatever can
// change what WSAPoll says of what is watched. Room to write only while
// writes are: Wine signals FD_WRITE for as long as a socket can take bytes,
// which would wake the watch again and again for every idle connection.
long networkEvents(bool reads, bool writes)
{
    return (reads ? FD_READ | FD_CLOSE : 0) | (writes ? FD_WRITE : 0);
}

// A refusal of the whole call that passes: the system was short of
// buffers or busy for a moment. The wake-up asks again shortly instead of
// ending every connection.
bool isMomentary(int refusal)
{
    return refusal == WSAENOBUFS || refusal == WSAEINTR || refusal == WSAEINPROGRESS;
}
constexpr std::chrono::milliseconds momentaryRetry(10);

// The call whose refusals a wake-up tells its watchers.
constexpr const char *pollingCall = "WSAPoll";

short pollEvents(bool reads, bool writes)
{
    return short((reads ? POLLRDNORM : 0) | (writes ? POLLWRNORM : 0));
}

// What one socket's answer asks of its watcher: readiness, or the refusal
// (WSAPoll's own, or the socket it could not poll).
struct Answer {
    ReadinessWatch::Readiness readiness;
    int refusal = 0;
};

Answer answerFor(short got, int callRefusal)
{
    if (callRefusal != 0)
        return {{}, callRefusal};
    if ((got & POLLNVAL) != 0)
        return {{}, WSAENOTSOCK};
    return {{(got & (POLLRDNORM | POLLHUP | POLLERR)) != 0, (got & POLLWRNORM) != 0}, 0};
}

}  // namespace

const char *const ReadinessWatch::registrationCall = "WSAEventSelect";

ReadinessWatch::ReadinessWatch()
{
    m_wakeEvent = ::WSACreateEvent();
    if (m_wakeEvent == WSA_INVALID_EVENT)
        qFatal("cannot create the connections' readiness watch: Winsock error %d", ::WSAGetLastError());
    m_notifier = std::make_unique<QWinEventNotifier>(m_wakeEvent);
    QObject::connect(m_notifier.get(), &QWinEventNotifier::activated, m_notifier.get(),
                     [this] { serveReadyWatchers(); });
}

ReadinessWatch::~ReadinessWatch()
{
    m_notifier.reset();
    ::WSACloseEvent(m_wakeEvent);
}

ReadinessWatch::Added ReadinessWatch::add(int fd, Watcher *watcher)
{
    const std::uint64_t serial = m_nextSerial++;
    if (::WSAEventSelect(SOCKET(unsigned(fd)), m_wakeEvent, networkEvents(true, false)) != 0)
        return {serial, ::WSAGetLastError()};
    m_watchers.emplace(serial, watcher);
    m_polledIndex.emplace(serial, m_polled.size());
    m_polled.push_back(Polled{fd, pollEvents(true, false), serial});
    // Bytes that came before the socket was tied to the event signal
    // nothing: look at once.
    ::WSASetEvent(m_wakeEvent);
    return {serial, 0};
}

// WSAPoll is told at the next wake-up; the event is told now.
int ReadinessWatch::change(std::uint64_t serial, int fd, bool reads, bool writes)
{
    const auto found = m_polledIndex.find(serial);
    if (found == m_polledIndex.end())
        return 0;
    if (::WSAEventSelect(SOCKET(unsigned(fd)), m_wakeEvent, networkEvents(reads, writes)) != 0)
        return ::WSAGetLastError();
    m_polled[found->second].events = pollEvents(reads, writes);
    if (writes)
        ::WSASetEvent(m_wakeEvent);  // room to write signals nothing once it is there
    return 0;
}

void ReadinessWatch::remove(std::uint64_t serial, int)
{
    m_watchers.erase(serial);
    const auto found = m_polledIndex.find(serial);
    if (found == m_polledIndex.end())
        return;
    const std::size_t place = found->second;
    m_polledIndex.erase(found);
    if (place + 1 != m_polled.size()) {
        m_polled[place] = m_polled.back();
        m_polledIndex[m_polled[place].serial] = place;
    }
    m_polled.pop_back();
}

void ReadinessWatch::setHeld(bool held)
{
    m_held = held;
    m_notifier->setEnabled(!held);
    // What became ready while held signalled the event, which the notifier
    // sees once enabled; what was ready before it was served is looked at
    // again too.
    if (!held)
        ::WSASetEvent(m_wakeEvent);
}

// As with epoll, watchers may let pending events run and this function
// with them: readiness is taken first, then each watcher is looked up by
// serial just before it is served. A refused WSAPoll (but for a momentary
// shortage, asked again shortly) refuses every socket it was asked about: each connection hears of it as its error, as
// a refused epoll_ctl is on Linux (WSAPoll also refuses a set none of whose sockets is valid any more).
void ReadinessWatch::serveReadyWatchers()
{
    if (m_held)
        return;
    // Reset before asking: whatever happens after the answer signals again.
    ::WSAResetEvent(m_wakeEvent);

    std::vector<WSAPOLLFD> asked;
    std::vector<std::pair<std::uint64_t, std::size_t>> polled;  // serial, and its offset in this scan
    asked.reserve(m_polled.size());
    polled.reserve(m_polled.size());
    // Each wake-up starts after the last watcher the one before served, so
    // when a turn is full those further down the list come next.
    const std::size_t count = m_polled.size();
    for (std::size_t offset = 0; offset < count; ++offset) {
        const Polled &entry = m_polled[(m_nextFirst + offset) % count];
        if (entry.events != 0) {
            asked.push_back(WSAPOLLFD{SOCKET(unsigned(entry.fd)), entry.events, 0});
            polled.emplace_back(entry.serial, offset);
        }
    }
    if (asked.empty())
        return;
    // What it returns is not looked at beyond a refusal: Wine counts no
    // socket it calls not valid, whose POLLNVAL must still be heard.
    const int callRefusal = ::WSAPoll(asked.data(), ULONG(asked.size()), 0) < 0 ? ::WSAGetLastError() : 0;
    if (isMomentary(callRefusal)) {
        QTimer::singleShot(momentaryRetry, m_notifier.get(), [event = m_wakeEvent] { ::WSASetEvent(event); });
        return;
    }
    // Winsock stamps no received bytes: they arrived when WSAPoll said so.
    const auto now = std::chrono::steady_clock::now();
    const Turn turn{now + turnBudget, readEventsPerWatcher, now};

    struct Ready {
        std::uint64_t serial;
        std::size_t offset;
        Answer answer;
    };
    std::vector<Ready> ready;
    for (std::size_t i = 0; i < asked.size() && ready.size() < std::size_t(readyWatchersPerWakeUp); ++i) {
        if (callRefusal != 0 || asked[i].revents != 0)
            ready.push_back(Ready{polled[i].first, polled[i].second, answerFor(asked[i].revents, callRefusal)});
    }
    const std::size_t first = m_nextFirst;
    std::size_t served = 0;
    for (; served < ready.size() && turn.hasTimeLeft(); ++served) {
        const auto watched = m_watchers.find(ready[served].serial);
        if (watched == m_watchers.end())
            continue;
        const Answer &answer = ready[served].answer;
        if (answer.refusal != 0) {
            // Never polled again, whatever the watcher does of it: asked
            // again, WSAPoll would refuse it at every wake-up.
            m_polled[m_polledIndex.at(ready[served].serial)].events = 0;
            watched->second->watchRefused(answer.refusal, pollingCall);
        } else {
            watched->second->serveReadiness(answer.readiness, turn);
        }
    }
    if (served > 0)
        m_nextFirst = (first + ready[served - 1].offset + 1) % count;
    // The event says only what changed, and epoll's watch is level
    // triggered: a watcher served may have left bytes (its read handler
    // runs further up the stack, and the bytes wait for it), and one not
    // served for lack of time is still ready. A later turn asks again,
    // until none is ready.
    if (!ready.empty())
        ::WSASetEvent(m_wakeEvent);
}
