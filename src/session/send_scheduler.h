// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When and in what form a framed send goes out: the designed pause, pacing
// per device and reply faults decide; the session's one transmit function
// sends. Nothing here writes to a socket or a log.
//
//   pacing global   a frame goes at once and the whole console pauses 200 ms
//                   after it (the designed step); a delayed or split frame a
//                   fault made is held instead, and nothing pauses for it
//   pacing device   every frame, faulted or not, goes through its device's
//                   lane: no sooner than 200 ms after the frame sent to that
//                   device before it (a delay adds to that), never blocking
//
// Frames held for a device that goes away are dropped, and said so on a
// later turn (the close that drops them is inside a handler).

#include "outgoing_queue.h"
#include "send_pacing.h"

#include <functional>
#include <optional>

class SessionEvents;
class TCustomWinSocket;

class SendScheduler {
public:
    static constexpr int framesHeldPerDevice = 64;

    // Sends one frame to the wire now; true when its bytes may reach the
    // device. `held` is how long it waited.
    using Transmit = std::function<bool(TCustomWinSocket &connection, const OutgoingFrame &frame,
                                        OutgoingFrame::Clock::duration held)>;
    // Told the list position of a held frame's connection just before the
    // frame goes out, so that a failed send is reported as one sent at once
    // to that position would be.
    using Addressed = std::function<void(int position)>;

    SendScheduler(SendPacing pacing, Transmit transmit, Addressed addressed, SessionEvents &events, QObject *context);

    SendPacing pacing() const { return m_pacing; }

    // A framed command's frame, with the fault it meets, if any. Throws
    // Failure when the device already has framesHeldPerDevice frames held;
    // nothing is sent or said then.
    void send(TCustomWinSocket &connection, OutgoingFrame frame, const std::optional<FaultAction> &fault);

    void connectionClosed(TCustomWinSocket &connection) { m_queue.connectionClosed(connection); }
    int held() const { return m_queue.heldTotal(); }

private:
    void sendUnfaulted(TCustomWinSocket &connection, OutgoingFrame frame);
    void sendFaulted(TCustomWinSocket &connection, const OutgoingFrame &frame, const FaultAction &fault);
    void hold(TCustomWinSocket &connection, const OutgoingFrame &frame, const FaultAction &fault,
              const FaultPlan &plan);
    OutgoingQueue::Timing pieceTiming(bool first, const FaultPlan::Piece &piece,
                                      OutgoingFrame::Clock::time_point &moment) const;
    void release(TCustomWinSocket &connection, const OutgoingFrame &frame, bool held);
    void dropped(const QString &peerAddress, int count, int fromFault,
                 const std::vector<OutgoingFrame::AnsweredReport> &answers);

    const SendPacing m_pacing;
    Transmit m_transmit;
    Addressed m_addressed;
    SessionEvents &m_events;
    OutgoingQueue m_queue;
};
