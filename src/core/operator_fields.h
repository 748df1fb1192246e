// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fields an operator fills in before pressing a command, with what they
// hold at start and how much an operator can type into them. One set for
// every front: the window's .ui is checked against it when the window is
// built, and the headless console refuses what would not fit.

#include <QString>
#include <QStringView>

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

// The most an operator can type or paste into a field: its typing limit, or
// for the Port field, which has none of its own, the 32767 characters any
// single-line field of the toolkit takes; 0 for the free text field, whose
// length the window leaves unlimited.
constexpr qsizetype typedLengthLimit(OperatorField field)
{
    if (field == OperatorField::Port)
        return 32767;
    return typingLimit(field);
}

// What keeps a text from being one an operator typed into the field: more
// than typedLengthLimit() characters, or a control character (U+0000 to
// U+001F, U+007F to U+009F), which no key types into a single-line field.
// What the program writes into a field may be either; a value kept between
// runs and given back as typed may be neither.
enum class UntypedText { None, TooLong, ControlCharacter };

inline UntypedText untypedText(OperatorField field, QStringView text)
{
    const qsizetype limit = typedLengthLimit(field);
    if (limit > 0 && text.size() > limit)
        return UntypedText::TooLong;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return UntypedText::ControlCharacter;
    }
    return UntypedText::None;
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
