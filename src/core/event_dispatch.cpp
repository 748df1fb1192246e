// SPDX-License-Identifier: GPL-3.0-or-later
#include "event_dispatch.h"

#include <QtGlobal>

namespace {
FailureReporter &installedReporter()
{
    static FailureReporter reporter;
    return reporter;
}
}  // namespace

FailureReporter setFailureReporter(FailureReporter reporter)
{
    return std::exchange(installedReporter(), std::move(reporter));
}

void reportFailure(const QString &message) noexcept
{
    try {
        // A copy: the reporter may run a nested event loop in which a
        // test installs another one.
        if (const FailureReporter reporter = installedReporter())
            reporter(message);
        else
            qWarning("%s", qPrintable(message));
    } catch (...) {
        qWarning("failure while reporting: %s", qPrintable(message));
    }
}
