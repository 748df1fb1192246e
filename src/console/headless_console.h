#pragma once

#include <QString>

struct HeadlessOptions {
    QString port = QStringLiteral("8111");
    QString approvedCard;
    bool automaticApproval = true;
};

// The console without a window: the same window object and handlers, never
// shown. Listens at once, writes every log line to standard output and every
// failure to standard error, and ends on SIGINT or SIGTERM. Returns the exit
// status.
int runHeadlessConsole(const HeadlessOptions &options);
