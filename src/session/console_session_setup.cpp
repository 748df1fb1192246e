// SPDX-License-Identifier: GPL-3.0-or-later
// What the operator sets up around the handlers: the options given at
// start, the capture and the reply faults. Each change is told as an event.
#include "console_session.h"

#include "operator_command.h"
#include "send_scheduler.h"
#include "session_capture.h"

bool ConsoleSession::applyStartOptions(QString *error)
{
    for (const ReplyFault &fault : m_options.faults)
        addReplyFault(fault);
    if (!m_options.capturePath.isEmpty() && !startCapture(m_options.capturePath, error))
        return false;
    return true;
}

bool ConsoleSession::startCapture(const QString &path, QString *error)
{
    if (!m_capture->start(path, error))
        return false;
    m_events->tell(&SessionEvents::captureChanged, {true, path});
    return true;
}

void ConsoleSession::stopCapture()
{
    if (!m_capture->isRecording())
        return;
    m_capture->stop();
    m_events->tell(&SessionEvents::captureChanged, {false, m_capture->recorder().path()});
}

bool ConsoleSession::isCapturing() const
{
    return m_capture->isRecording();
}

QString ConsoleSession::capturePath() const
{
    return m_capture->recorder().path();
}

void ConsoleSession::addReplyFault(const ReplyFault &fault)
{
    // As listed: a seed drawn for a chance is shown, so the run can be
    // repeated.
    const QString text = m_replyFaults.add(fault);
    m_events->tell(&SessionEvents::replyFaultsChanged,
                   {SessionEvent::ReplyFaultsChanged::Change::Added, text, m_replyFaults.count()});
}

void ConsoleSession::applyFaultOrder(const FaultOrder &order)
{
    switch (order.kind) {
    case FaultOrder::Kind::Add: addReplyFault(order.fault); break;
    case FaultOrder::Kind::Clear: clearReplyFaults(); break;
    case FaultOrder::Kind::List: listReplyFaults(); break;
    }
}

bool ConsoleSession::removeReplyFault(int index)
{
    const std::optional<QString> removed = m_replyFaults.remove(index);
    if (!removed)
        return false;
    m_events->tell(&SessionEvents::replyFaultsChanged,
                   {SessionEvent::ReplyFaultsChanged::Change::Removed, *removed, m_replyFaults.count()});
    return true;
}

void ConsoleSession::clearReplyFaults()
{
    m_replyFaults.clear();
    m_events->tell(&SessionEvents::replyFaultsChanged, {SessionEvent::ReplyFaultsChanged::Change::Cleared, {}, 0});
}

void ConsoleSession::listReplyFaults()
{
    m_events->tell(&SessionEvents::replyFaultsListed, {m_replyFaults.list()});
}

int ConsoleSession::framesHeld() const
{
    return m_sends->held();
}
