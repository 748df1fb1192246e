// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bytes on their way to a device, with what they are and what became of
// them: the one shape every send takes, from the command that makes it,
// through pacing or a fault that holds it, to the transmit that sends it.

#include "fault_plan.h"
#include "reply_fault.h"
#include "session_events.h"

#include <QByteArray>

#include <chrono>
#include <optional>

struct OutgoingFrame {
    using Clock = std::chrono::steady_clock;

    QByteArray bytes;
    SessionEvent::Sent what = SessionEvent::Sent::Poll;
    // The fault that made these bytes, said with them; a frame a fault split
    // says it with its first piece only.
    std::optional<FaultAction> fault;
    bool fromFault = false;  // a fault's piece (any), for what is said when held pieces are dropped
    // What the console does to the connection once the bytes went.
    FaultPlan::Then then = FaultPlan::Then::Nothing;
    // The card report these bytes complete the answer to: a whole answer, or
    // the last piece of one a fault split.
    struct AnsweredReport {
        SessionEvent::ConnectionId connection = 0;  // that carried the report
        QString address;
        SessionEvent::Answer answer = SessionEvent::Answer::Approve;
        Clock::time_point arrivedAt;
    };
    std::optional<AnsweredReport> answers;
    Clock::time_point madeAt = Clock::now();
};

// The answer went nowhere: told once, as every answer is.
void tellAnswerLost(SessionEvents &events, const OutgoingFrame::AnsweredReport &report, SessionEvent::Loss loss);
