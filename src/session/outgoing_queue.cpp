// SPDX-License-Identifier: GPL-3.0-or-later
#include "outgoing_queue.h"

#include "TCustomWinSocket.h"
#include "event_dispatch.h"

#include <QPointer>

#include <algorithm>

OutgoingQueue::OutgoingQueue(int limitPerConnection, Release release, Dropped dropped, QObject *parent)
    : QObject(parent), m_limit(limitPerConnection), m_release(std::move(release)), m_dropped(std::move(dropped))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &OutgoingQueue::releaseDue);
}

OutgoingQueue::~OutgoingQueue() = default;

OutgoingQueue::Lane &OutgoingQueue::laneFor(TCustomWinSocket &connection)
{
    if (Lane *found = m_lanes.find(&connection))
        return *found;
    // The lane goes with its connection; held frames are dropped then, said
    // so, if no close came first.
    const TCustomWinSocket *key = &connection;
    connect(&connection, &QObject::destroyed, this, [this, key] { forget(key); });
    Lane &lane = m_lanes.insert(key);
    lane.peerAddress = connection.peerAddress();
    return lane;
}

OutgoingQueue::Clock::time_point OutgoingQueue::dueTime(const Lane &lane, const Timing &timing)
{
    const Clock::time_point paced = lane.released
                                      ? std::max(timing.notBefore, lane.lastRelease + timing.gapAfterPrevious)
                                      : timing.notBefore;
    return paced + timing.extra;
}

OutgoingQueue::Outcome OutgoingQueue::submit(TCustomWinSocket &connection, OutgoingFrame frame, Timing timing)
{
    Lane &lane = laneFor(connection);
    const Clock::time_point now = Clock::now();
    if (!connection.isConnected() || (lane.held.empty() && dueTime(lane, timing) <= now)) {
        // Taken before the release, so that a handler run inside it (a failed
        // send's) sees this frame as the last one, and again after it, so
        // that the gap runs from when the bytes left, failure or not.
        lane.lastRelease = now;
        lane.released = true;
        // The lane lives as long as its connection (it goes when the
        // connection is destroyed) and stays where it is meanwhile.
        QPointer<TCustomWinSocket> guard(&connection);
        struct Stamp {
            QPointer<TCustomWinSocket> &guard;
            Lane &lane;
            ~Stamp()
            {
                if (guard)
                    lane.lastRelease = Clock::now();
            }
        } stamp{guard, lane};
        m_release(connection, frame, false);
        return Outcome::Sent;
    }
    if (int(lane.held.size()) >= m_limit)
        return Outcome::Full;
    lane.held.push_back({std::move(frame), timing});
    ++m_heldTotal;
    if (!lane.scheduled)
        schedule(&connection, lane);
    return Outcome::Held;
}

void OutgoingQueue::schedule(TCustomWinSocket *connection, Lane &lane)
{
    lane.scheduled = true;
    m_schedule.emplace(dueTime(lane, lane.held.front().timing), connection);
    if (!m_releasing)
        arm();
}

void OutgoingQueue::arm()
{
    if (m_schedule.empty()) {
        m_timer.stop();
        return;
    }
    const auto wait = m_schedule.begin()->first - Clock::now();
    // Rounded up: the timer must not wake before the frame is due.
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    m_timer.start(int(std::max<long long>(0, waitMs)));
}

// Sends every head that is due, each through the event dispatch so that a
// failure is reported as any handler's is. A send may let events run (the
// error handler does): a lane may close, go away or gain frames meanwhile,
// so nothing about it is kept across one.
void OutgoingQueue::releaseDue()
{
    if (m_releasing)
        return;  // woken inside a release; the release further out re-arms
    m_releasing = true;
    while (!m_schedule.empty() && m_schedule.begin()->first <= Clock::now()) {
        TCustomWinSocket *connection = m_schedule.begin()->second;
        m_schedule.erase(m_schedule.begin());
        Lane *found = m_lanes.find(connection);
        if (!found)
            continue;
        Lane &lane = *found;
        lane.scheduled = false;
        if (lane.held.empty())
            continue;
        if (!connection->isConnected()) {
            drop(lane);
            continue;
        }
        // An entry left from frames dropped earlier may come up before the
        // frame held now is due.
        if (dueTime(lane, lane.held.front().timing) > Clock::now()) {
            schedule(connection, lane);
            continue;
        }
        const Entry entry = std::move(lane.held.front());
        lane.held.pop_front();
        --m_heldTotal;
        lane.lastRelease = Clock::now();
        lane.released = true;
        QPointer<TCustomWinSocket> guard(connection);
        dispatchEvent([&] { m_release(*connection, entry.frame, true); });
        if (!guard)
            continue;
        Lane *after = m_lanes.find(connection);
        if (!after)
            continue;
        after->lastRelease = Clock::now();
        if (!after->held.empty() && !after->scheduled)
            schedule(connection, *after);
    }
    m_releasing = false;
    arm();
}

void OutgoingQueue::connectionClosed(TCustomWinSocket &connection)
{
    if (Lane *found = m_lanes.find(&connection))
        drop(*found);
}

// The lane's schedule entry, if any, is skipped when it comes up.
void OutgoingQueue::drop(Lane &lane)
{
    const int count = int(lane.held.size());
    const int fromFault = int(
        std::ranges::count_if(lane.held, [](const Entry &entry) { return entry.frame.fromFault; }));
    std::vector<OutgoingFrame::AnsweredReport> answers;
    for (const Entry &entry : lane.held) {
        if (entry.frame.answers)
            answers.push_back(*entry.frame.answers);
    }
    lane.held.clear();
    m_heldTotal -= count;
    if (count > 0 && m_dropped)
        m_dropped(lane.peerAddress, count, fromFault, answers);
}

void OutgoingQueue::forget(const TCustomWinSocket *connection)
{
    Lane *found = m_lanes.find(connection);
    if (!found)
        return;
    drop(*found);
    const bool scheduled = found->scheduled;
    m_lanes.erase(connection);
    if (!scheduled)
        return;
    // Its schedule entry would name a deleted connection whose address a
    // new one may take: removed now.
    for (auto entry = m_schedule.begin(); entry != m_schedule.end();) {
        if (entry->second == connection)
            entry = m_schedule.erase(entry);
        else
            ++entry;
    }
}

int OutgoingQueue::heldFor(const TCustomWinSocket &connection) const
{
    const Lane *found = m_lanes.find(&connection);
    return found ? int(found->held.size()) : 0;
}
