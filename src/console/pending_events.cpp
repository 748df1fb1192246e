/*
 * Runs waiting events from inside a handler. Those events may start handlers that pause again, so
 * nestingDepth is counted, and at 64 levels letPendingEventsRun() returns without running any.
 */
#include "pending_events.h"

#include <QCoreApplication>
#include <QThread>

namespace {
constexpr int nestingLimit = 64;
constexpr unsigned long sendPauseMs = 200;
int nestingDepth = 0;
}  // namespace

int pendingEventsNestingLimit() { return nestingLimit; }

void letPendingEventsRun()
{
    if (nestingDepth >= nestingLimit)
        return;
    ++nestingDepth;
    // Counts down even when an exception leaves processEvents().
    struct Leave {
        ~Leave() { --nestingDepth; }
    } leave;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void pauseAfterSend()
{
    letPendingEventsRun();
    QThread::msleep(sendPauseMs);
    letPendingEventsRun();
}
