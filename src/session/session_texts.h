// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session's own texts that are not log lines (those are in
// log_lines.h): its failures, what a fault did to a frame, and the messages
// both fronts show about captures. One place, so that both fronts word them
// alike and a translation has one place to go.

#include "failure.h"
#include "reply_fault.h"

#include <QString>

namespace SessionTexts {
// What was done to a frame, "delayed 3000 ms": the `fault` of a JSON line,
// and what the log's fault line says.
QString faultDescription(const FaultAction &action);

Failure emptyDeviceId();
// A device the operator picked is no longer listed where a command can reach it.
Failure deviceLeft(const QString &peerAddress);
// A command named a device by an address no live connection comes from.
Failure noDeviceFrom(const QString &peerAddress);
Failure pacedFramesFull(const QString &peerAddress, int held);
Failure faultedPiecesFull(const QString &peerAddress, int held);
// Frames held for their device's pause that were not sent: it went away.
QString pacedFramesDropped(const QString &peerAddress, int count);
// An answer whose command failed before it was sent (the failure, told
// next, says why but not whose), for a front that can say both.
QString answerNotSent(const QString &peerAddress, bool approval);

QString cannotRecordCapture(const QString &path, const QString &reason);
QString captureStopped(const QString &path, const QString &reason);
}  // namespace SessionTexts
