// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place where events enter the console's handlers. A handler may
// throw a Failure from any depth; the exception travels through plain C++
// frames only and stops here, so nothing ever unwinds through Qt.

#include "failure.h"

#include <functional>
#include <stdexcept>

// Receives the message of every failed handler (a message box in the window,
// standard error without one, a recorder in tests).
using FailureReporter = std::function<void(const QString &message)>;

// Installs the reporter and returns the one it replaces.
FailureReporter setFailureReporter(FailureReporter reporter);
void reportFailure(const QString &message) noexcept;

template <typename Handler>
void dispatchEvent(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const Failure &failure) {
        reportFailure(failure.message());
    } catch (const std::exception &error) {
        reportFailure(QString::fromLocal8Bit(error.what()));
    }
}
