// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operator's commands as one line of words, for the headless console's
// standard input: a pure parser from a line to a typed command, or to the
// reason it is refused (a Refusal, worded by whoever shows it). Nothing runs here; the headless console
// runs what comes out, and the Reply Faults dialog reads its fault words
// with the same grammar (parseFaultOrder).
//
// Every word an operator could type into a field is held to that field's
// typing limit; nothing is filled in or sent when any word is refused.
// Where a command takes INDEX, the line may name the device instead: `#12`
// for a list position INDEX cannot take, or `127.0.0.12` for the first live
// connection from that address, found when the command runs.

#include "frame.h"
#include "operator_fields.h"
#include "reply_fault.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

// What the fault command asks: set one, clear or list them.
struct FaultOrder {
    enum class Kind { Add, Clear, List } kind = Kind::Add;
    ReplyFault fault;  // Add
};

// The fault command's words ("delay 3000 next 5", "clear", "list"), or why
// they are none of those. A fault's refusal is the fault grammar's own.
std::variant<FaultOrder, Refusal> parseFaultOrder(const QString &words);

// A device a line names instead of typing INDEX.
struct NamedDevice {
    std::optional<int> position;  // #N
    QString address;              // otherwise: its peer address, as the client list shows it

    bool operator==(const NamedDevice &other) const = default;
};

struct OperatorCommand {
    enum class Kind {
        Nothing,  // an empty line
        Poll,
        Approve,
        Reject,
        Version,
        Retry,
        SendText,
        SendFrame,  // sendhex, frame
        Clear,
        List,
        Stats,
        Approved,
        Auto,
        Fault,
        Quit,
    };
    Kind kind = Kind::Nothing;
    // Fields to fill, in order, as an operator would type them, before the
    // command runs.
    QList<std::pair<OperatorField, QString>> fields;
    bool automaticApproval = false;  // Auto
    QString position;                // SendFrame: read as the INDEX field is read
    // In place of INDEX (the field, or `position`) when the line names the device.
    std::optional<NamedDevice> device;
    Frame frame;       // SendFrame
    FaultOrder fault;  // Fault
};

// The command a line holds, or why it holds none (without the usage, which
// the caller adds where it tells the reason).
std::variant<OperatorCommand, Refusal> parseOperatorCommand(const QString &line);

// Every command with its arguments, as a refusal names them:
// "commands: poll INDEX ID, ok INDEX ID, ...".
QString operatorCommandUsage();
