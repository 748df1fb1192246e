// SPDX-License-Identifier: GPL-3.0-or-later
#include "card_reply.h"

#include "card_report.h"
#include "log_lines.h"

// Compares the report's card number as displayed with the operator's text, after ruling out
// reports that need no answer.
CardReply decideCardReply(const CardReport &report, bool automaticApproval, const QString &approvedCardNumber)
{
    if (!automaticApproval || !report.asksForApproval())
        return CardReply::None;
    // Without a zero character indexOf gives -1, and left(-1) keeps the whole text.
    const QString approved = approvedCardNumber.left(approvedCardNumber.indexOf(QChar(u'\0')));
    return displayText(report.cardNumber) == approved ? CardReply::Approve : CardReply::Reject;
}
