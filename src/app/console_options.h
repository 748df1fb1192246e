// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// cardconsole's command line. Without options the program is the window;
// --pacing, --fault and --capture shape the session on both fronts, every
// other option belongs to the headless console.

#include "operator_fields.h"
#include "refusal.h"
#include "session_options.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

struct HeadlessOptions {
    SessionOptions session;
    QString port = OperatorFields::initialText(OperatorField::Port);  // checked: a port the listener can take
    QString approvedCard;                                             // checked: fits the approved card number field
    bool automaticApproval = OperatorFields::initialAutomaticApproval;
    bool commands = false;      // read commands from standard input
    bool endWithInput = false;  // end, as `quit` does, once standard input ends (its rig went away)
    bool json = false;          // JSON Lines instead of text lines
    int statsEverySeconds = 0;  // print the device statistics this often; 0: only on `stats`
    QString language;           // empty: the design's texts
    // --port 0: the system chooses a free port, named on the line before
    // "Listen start". The Port field itself never takes 0.
    bool freePort = false;
};

// The window, with the session's options.
struct WindowOptions {
    SessionOptions session;
    QString language;  // chosen on the command line; empty: the one the operator chose last
};

// What the program does instead of running: print help or the version, or
// refuse a mistake, then end with exitStatus.
struct CommandLineOutcome {
    int exitStatus = 0;
    QString standardOutput;
    QString standardError;
    std::optional<Refusal> refusal;  // what standardError says, for a mistake
};

using ConsoleCommandLine = std::variant<HeadlessOptions, CommandLineOutcome, WindowOptions>;

inline constexpr int exitUsage = 2;

// arguments[0] is the program. Needs a QCoreApplication for the help text.
ConsoleCommandLine parseConsoleCommandLine(const QStringList &arguments, const QString &version);
