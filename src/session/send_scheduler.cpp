// SPDX-License-Identifier: GPL-3.0-or-later
#include "send_scheduler.h"

#include "TCustomWinSocket.h"
#include "event_dispatch.h"
#include "pending_events.h"
#include "session_texts.h"

#include <QPointer>
#include <QTimer>

namespace {
using Clock = OutgoingFrame::Clock;
}  // namespace

SendScheduler::SendScheduler(SendPacing pacing, Transmit transmit, Addressed addressed, SessionEvents &events,
                             QObject *context)
    : m_pacing(pacing),
      m_transmit(std::move(transmit)),
      m_addressed(std::move(addressed)),
      m_events(events),
      m_queue(
          framesHeldPerDevice,
          [this](TCustomWinSocket &connection, const OutgoingFrame &frame, bool held) {
              release(connection, frame, held);
          },
          [this](const QString &peerAddress, int count, int fromFault,
                 const std::vector<OutgoingFrame::AnsweredReport> &answers) {
              dropped(peerAddress, count, fromFault, answers);
          },
          context)
{
}

void SendScheduler::send(TCustomWinSocket &connection, OutgoingFrame frame, const std::optional<FaultAction> &fault)
{
    if (fault)
        sendFaulted(connection, frame, *fault);
    else
        sendUnfaulted(connection, std::move(frame));
}

void SendScheduler::sendUnfaulted(TCustomWinSocket &connection, OutgoingFrame frame)
{
    if (m_pacing == SendPacing::Device) {
        const QString peerAddress = connection.peerAddress();
        const std::optional<OutgoingFrame::AnsweredReport> answers = frame.answers;
        const OutgoingQueue::Timing paced{std::chrono::duration_cast<Clock::duration>(sendPacingInterval), {}, {}};
        if (m_queue.submit(connection, std::move(frame), paced) == OutgoingQueue::Outcome::Full) {
            if (answers)
                tellAnswerLost(m_events, *answers, SessionEvent::Loss::Refused);
            throw SessionTexts::pacedFramesFull(peerAddress, framesHeldPerDevice);
        }
        return;
    }
    // The pause paces what a device receives. A frame that went nowhere (the
    // connection was gone, or the system refused it and tore it down) has
    // nothing to pace, and pausing for it would let devices that report and
    // reset hold the console 200 ms each.
    if (m_transmit(connection, frame, {}))
        pauseAfterSend();
}

void SendScheduler::sendFaulted(TCustomWinSocket &connection, const OutgoingFrame &frame, const FaultAction &fault)
{
    const FaultPlan plan = planFault(frame.bytes.toStdString(), fault);
    if (plan.pieces.empty()) {
        m_events.tell(&SessionEvents::frameWithheld, {SessionEvent::describeConnection(connection), frame.what, fault});
        if (frame.answers)
            tellAnswerLost(m_events, *frame.answers, SessionEvent::Loss::Withheld);
        return;
    }
    if (m_pacing == SendPacing::Device || plan.held) {
        hold(connection, frame, fault, plan);
        return;
    }
    OutgoingFrame faulted = frame;
    faulted.bytes = QByteArray::fromStdString(plan.pieces.front().bytes);
    faulted.fault = fault;
    faulted.fromFault = true;
    faulted.then = plan.then;
    // Only bytes that went at once to a connection that stays are paced: a
    // connection the fault ends has nothing more to pace.
    if (m_transmit(connection, faulted, {}) && plan.then == FaultPlan::Then::Nothing)
        pauseAfterSend();
}

// Pacing per device: the first piece when the device's pause allows, plus
// the fault's own wait; each further piece its wait after the one before.
// Otherwise each piece at its own moment from now.
void SendScheduler::hold(TCustomWinSocket &connection, const OutgoingFrame &frame, const FaultAction &fault,
                         const FaultPlan &plan)
{
    const int alreadyHeld = m_queue.heldFor(connection);
    if (alreadyHeld + int(plan.pieces.size()) > m_queue.limitPerConnection()) {
        if (frame.answers)
            tellAnswerLost(m_events, *frame.answers, SessionEvent::Loss::Refused);
        throw SessionTexts::faultedPiecesFull(connection.peerAddress(), alreadyHeld);
    }
    QPointer<TCustomWinSocket> guard(&connection);
    Clock::time_point moment = Clock::now();
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
        const bool last = i + 1 == plan.pieces.size();
        // A piece sent at once may close the connection and drop the rest,
        // the last one, which completes an answer, among them (the pieces
        // sent have their lines).
        if (!guard || (i > 0 && !connection.isConnected())) {
            if (frame.answers)
                tellAnswerLost(m_events, *frame.answers, SessionEvent::Loss::NotSent);
            return;
        }
        const FaultPlan::Piece &piece = plan.pieces[i];
        OutgoingFrame held = frame;
        held.bytes = QByteArray::fromStdString(piece.bytes);
        held.fault = i == 0 ? std::optional(fault) : std::nullopt;
        held.fromFault = true;
        held.then = last ? plan.then : FaultPlan::Then::Nothing;
        held.answers = last ? frame.answers : std::nullopt;
        m_queue.submit(connection, std::move(held), pieceTiming(i == 0, piece, moment));
    }
}

// Pacing per device, the first piece when the device's pause allows plus
// its wait, a further one its wait after the one before; otherwise each at
// its moment, which moves on by each piece's wait.
OutgoingQueue::Timing SendScheduler::pieceTiming(bool first, const FaultPlan::Piece &piece,
                                                 Clock::time_point &moment) const
{
    if (m_pacing == SendPacing::Device) {
        const auto pause = std::chrono::duration_cast<Clock::duration>(sendPacingInterval);
        return first ? OutgoingQueue::Timing{pause, Clock::now(), piece.after}
                     : OutgoingQueue::Timing{piece.after, {}, {}};
    }
    moment += piece.after;
    return {{}, moment, {}};
}

void SendScheduler::release(TCustomWinSocket &connection, const OutgoingFrame &frame, bool held)
{
    if (held)
        m_addressed(connection.listPosition());
    m_transmit(connection, frame, held ? Clock::now() - frame.madeAt : Clock::duration{});
}

void SendScheduler::dropped(const QString &peerAddress, int count, int fromFault,
                            const std::vector<OutgoingFrame::AnsweredReport> &answers)
{
    for (const OutgoingFrame::AnsweredReport &answer : answers)
        tellAnswerLost(m_events, answer, SessionEvent::Loss::Dropped);
    // Said on a later turn: the close that drops them is inside a handler
    // still writing its own lines, and a failure box must not open in there.
    const int paced = count - fromFault;
    QTimer::singleShot(0, &m_queue, [this, peerAddress, paced, fromFault] {
        if (fromFault > 0)
            m_events.tell(&SessionEvents::heldFramesDropped, {peerAddress, fromFault, true});
        if (paced > 0) {
            m_events.tell(&SessionEvents::heldFramesDropped, {peerAddress, paced, false});
            reportFailure(SessionTexts::pacedFramesDropped(peerAddress, paced));
        }
    });
}
