// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct CardReport;

enum class CardReply { None, Approve, Reject };

// What the console answers a decoded report with: nothing unless automatic
// approval is on and the report asks for approval (length 0x10, command A1);
// then an approval exactly when the card number equals the approved card
// number, both taken as field texts (ending at a first zero, case-sensitive).
CardReply decideCardReply(const CardReport &report, bool automaticApproval, const QString &approvedCardNumber);
