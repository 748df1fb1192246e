// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fields an operator fills in before pressing a command, with what they
// hold at start and how much an operator can type into them. One set for
// every front: the window's .ui is checked against it when the window is
// built, and the headless console refuses what would not fit.

#include <QString>

enum class OperatorField { Port, Index, DeviceId, ApprovedCard, FreeText, CardNumber };

namespace OperatorFields {

inline constexpr OperatorField all[] = {OperatorField::Port,     OperatorField::Index,
                                        OperatorField::DeviceId, OperatorField::ApprovedCard,
                                        OperatorField::FreeText, OperatorField::CardNumber};

// Characters an operator can type; the program may write more (a sender
// index of 12 into the one-character INDEX field). 0: no limit.
constexpr int typingLimit(OperatorField field)
{
    switch (field) {
    case OperatorField::Index: return 1;
    case OperatorField::DeviceId: return 2;
    case OperatorField::ApprovedCard:
    case OperatorField::CardNumber: return 10;
    case OperatorField::Port:
    case OperatorField::FreeText: break;
    }
    return 0;
}

inline QString initialText(OperatorField field)
{
    switch (field) {
    case OperatorField::Port: return QStringLiteral("8111");
    case OperatorField::Index: return QStringLiteral("0");
    case OperatorField::DeviceId: return QStringLiteral("01");
    case OperatorField::ApprovedCard:
    case OperatorField::FreeText:
    case OperatorField::CardNumber: break;
    }
    return {};
}

inline constexpr bool initialAutomaticApproval = true;

}  // namespace OperatorFields
