// SPDX-License-Identifier: GPL-3.0-or-later
#include "card_reply.h"

#include "card_report.h"
#include "field_text.h"

CardReply decideCardReply(const CardReport &report, bool automaticApproval, const QString &approvedCardNumber)
{
    if (!automaticApproval || !report.asksForApproval())
        return CardReply::None;
    // Any card but the approved one, even if only letter case differs, is rejected rather than
    // left unanswered.
    return fieldText(report.cardNumber) == fieldText(approvedCardNumber) ? CardReply::Approve : CardReply::Reject;
}
