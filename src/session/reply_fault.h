// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reply fault as the operator sets it: what to do wrong to the console's
// framed sends, to which devices, how many times and how often. One
// grammar for every front (the headless command, the option, the dialog):
//
//   KIND [ARGS] [for ADDRESS] [next N] [chance P] [seed S]
//
//   delay MS         hold the frame MS ms, then send it
//   drop             send nothing
//   check            the right check value with its last digit changed
//   id XX            another device ID (the check value fits it)
//   truncate N       only the first N bytes
//   split BYTES MS   pieces of BYTES bytes, MS ms apart
//   duplicate        the frame twice
//   reset / close    send the frame, then reset or close the connection
//
// `for ADDRESS` limits it to the devices connected from that address;
// `next N` to the next N frames it applies to (until cleared otherwise);
// `chance P` (0 to 1) to frames a draw picks, `seed S` fixing the draws.

#include "refusal.h"

#include <QString>

#include <optional>
#include <random>
#include <variant>

enum class FaultKind { Delay, Drop, Check, Id, Truncate, Split, Duplicate, Reset, Close };

// What is done to one frame.
struct FaultAction {
    FaultKind kind = FaultKind::Drop;
    int milliseconds = 0;  // delay, split
    int bytes = 0;         // truncate, split
    char id[2] = {0, 0};   // id

    bool operator==(const FaultAction &other) const = default;
};

struct ReplyFault {
    FaultAction action;
    QString address;          // empty: every device
    std::optional<int> next;  // frames left; none: until cleared
    std::optional<double> chance;
    std::optional<quint32> seed;  // drawn at random when a chance has none

    bool operator==(const ReplyFault &other) const = default;
};

// The fault a text describes, or why it describes none.
std::variant<ReplyFault, Refusal> parseReplyFault(const QString &text);

// The fault as the grammar writes it, so that parsing the text gives the
// same fault back (`next` as many frames as are left).
QString replyFaultText(const ReplyFault &fault);
