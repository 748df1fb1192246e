#pragma once
// cardconsole's command line. Without options the program is the window;
// every option but --pacing belongs to the headless console.

#include "operator_fields.h"
#include "send_pacing.h"

#include <QString>
#include <QStringList>

#include <variant>

struct HeadlessOptions {
    QString port = OperatorFields::initialText(OperatorField::Port);  // checked: a port the listener can take
    QString approvedCard;                   // checked: fits the approved card number field
    bool automaticApproval = OperatorFields::initialAutomaticApproval;
    bool commands = false;  // read commands from standard input
    bool json = false;      // JSON Lines instead of text lines
    SendPacing pacing = SendPacing::Global;
    QString capture;        // a pcap file to record the device traffic to; none when empty
    QStringList faults;     // reply faults set from the start, each checked by the fault grammar
    // --port 0: the system chooses a free port, named on the line before
    // "Listen start". The Port field itself never takes 0.
    bool freePort = false;
};

// The window, with the one option it takes.
struct WindowOptions {
    SendPacing pacing = SendPacing::Global;
};

// What the program does instead of running: print help or the version, or
// refuse a mistake, then end with exitStatus.
struct CommandLineOutcome {
    int exitStatus = 0;
    QString standardOutput;
    QString standardError;
};

using ConsoleCommandLine = std::variant<HeadlessOptions, CommandLineOutcome, WindowOptions>;

inline constexpr int exitUsage = 2;

// arguments[0] is the program. Needs a QCoreApplication for the help text.
ConsoleCommandLine parseConsoleCommandLine(const QStringList &arguments, const QString &version);
