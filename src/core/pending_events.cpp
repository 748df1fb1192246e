// SPDX-License-Identifier: GPL-3.0-or-later
#include "pending_events.h"

#include "send_pacing.h"
#include "termination_request.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace {
constexpr int nestingLimit = 64;
constexpr std::chrono::milliseconds sendPause = sendPacingInterval;
// The pause looks for a termination request this often, so a program asked
// to end does not sit out up to 64 nested pauses.
constexpr std::chrono::milliseconds terminationCheck(10);
int nestingDepth = 0;

std::function<void()> &beforePauseBlocks()
{
    static std::function<void()> handOver;
    return handOver;
}

void blockThread(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < end && !terminationRequested();
         now = std::chrono::steady_clock::now())
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, terminationCheck));
}
}  // namespace

int pendingEventsNestingLimit()
{
    return nestingLimit;
}

void letPendingEventsRun()
{
    // Once the program is asked to end, nested handlers only unwind.
    if (nestingDepth >= nestingLimit || terminationRequested())
        return;
    ++nestingDepth;
    struct Leave {
        ~Leave() { --nestingDepth; }
    } leave;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void setBeforePauseBlocks(std::function<void()> handOver)
{
    beforePauseBlocks() = std::move(handOver);
}

void pauseAfterSend()
{
    letPendingEventsRun();
    if (beforePauseBlocks())
        beforePauseBlocks()();
    blockThread(sendPause);
    letPendingEventsRun();
}
