// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames held per connection until their time comes, then sent in order from
// the event loop, which never blocks meanwhile. A frame whose time has come
// and that nothing waits before goes out at once, inside the call that
// submits it. Each connection's held frames are bounded; they are dropped,
// and said so, when their connection goes away.
//
// Each frame says when it may go: not before a moment, and not sooner than a
// gap after the frame sent before it to the same connection; then an extra
// wait on top of that. Pacing per device uses the gap, a delay fault the
// extra wait (or the moment, when nothing paces).

#include "outgoing_frame.h"
#include "pointer_keyed_table.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <vector>

class TCustomWinSocket;

class OutgoingQueue : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    struct Timing {
        Clock::duration gapAfterPrevious{};
        Clock::time_point notBefore{};
        Clock::duration extra{};  // added to when the gap and the moment would let it go
    };

    // Sends a frame to a connection that is still open. `held` tells a frame
    // that waited (sent from the event loop, where a failure it throws is
    // reported) from one sent at once (its failure travels to the caller of
    // submit()).
    using Release = std::function<void(TCustomWinSocket &connection, const OutgoingFrame &frame, bool held)>;
    // `count` frames held for the connection from `peerAddress` were dropped
    // unsent because it went away; `fromFault` of them were a fault's;
    // `answers` the card reports they would have completed the answers to.
    using Dropped = std::function<void(const QString &peerAddress, int count, int fromFault,
                                       const std::vector<OutgoingFrame::AnsweredReport> &answers)>;

    enum class Outcome { Sent, Held, Full };

    OutgoingQueue(int limitPerConnection, Release release, Dropped dropped, QObject *parent = nullptr);
    ~OutgoingQueue() override;

    // Sends at once when nothing waits for the connection and the timing
    // allows it (a closed connection's frame too: it goes nowhere at once),
    // holds the frame otherwise, or refuses it when the connection already
    // has limitPerConnection() frames held.
    Outcome submit(TCustomWinSocket &connection, OutgoingFrame frame, Timing timing);

    // The connection closed: what it has held is dropped now.
    void connectionClosed(TCustomWinSocket &connection);

    int heldFor(const TCustomWinSocket &connection) const;
    int heldTotal() const { return m_heldTotal; }
    int limitPerConnection() const { return m_limit; }

private:
    struct Entry {
        OutgoingFrame frame;
        Timing timing;
    };
    // One connection's frames and when it was last sent one.
    struct Lane {
        QString peerAddress;  // as it was when the connection was first sent to
        std::deque<Entry> held;
        Clock::time_point lastRelease{};
        bool released = false;
        bool scheduled = false;
    };

    Lane &laneFor(TCustomWinSocket &connection);
    static Clock::time_point dueTime(const Lane &lane, const Timing &timing);
    void schedule(TCustomWinSocket *connection, Lane &lane);
    void releaseDue();
    void arm();
    void drop(Lane &lane);
    void forget(const TCustomWinSocket *connection);

    const int m_limit;
    Release m_release;
    Dropped m_dropped;
    PointerKeyedTable<Lane> m_lanes;  // looked up for every frame sent
    // The head of every lane with frames held, by when it is due; each lane
    // is in here once at most.
    std::multimap<Clock::time_point, TCustomWinSocket *> m_schedule;
    QTimer m_timer;
    int m_heldTotal = 0;
    bool m_releasing = false;
};
