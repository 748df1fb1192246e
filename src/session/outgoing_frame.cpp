// SPDX-License-Identifier: GPL-3.0-or-later
#include "outgoing_frame.h"

void tellAnswerLost(SessionEvents &events, const OutgoingFrame::AnsweredReport &report, SessionEvent::Loss loss)
{
    events.tell(
        &SessionEvents::cardAnswered,
        {report.connection, report.address, report.answer, SessionEvent::Delivery::Lost, loss, std::nullopt, {}});
}
