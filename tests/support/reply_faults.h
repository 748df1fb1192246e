// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reply fault from its words, for tests that set one: a fault the grammar
// refuses is a mistake in the test, which ends there.

#include "reply_fault.h"

#include <QtGlobal>

inline ReplyFault replyFault(const QString &text)
{
    const auto parsed = parseReplyFault(text);
    if (const Refusal *refusal = std::get_if<Refusal>(&parsed))
        qFatal("the fault '%s' was refused: %s", qPrintable(text), qPrintable(refusalText(*refusal)));
    return std::get<ReplyFault>(parsed);
}
