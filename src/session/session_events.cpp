// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_events.h"

#include "TCustomWinSocket.h"

namespace SessionEvent {

Connection describeConnection(const TCustomWinSocket &connection)
{
    return {connection.id(), connection.acceptedPeerAddress(), connection.peerPort(), connection.listPosition(),
            connection.isConnected()};
}

}  // namespace SessionEvent

SessionEvents::AnswerFirst::AnswerFirst(SessionEvents &events) : m_events(events), m_holds(!events.m_holding)
{
    m_events.m_holding = true;
}

// Also while a failure unwinds the handler: its box comes after the lines.
SessionEvents::AnswerFirst::~AnswerFirst()
{
    if (m_holds)
        m_events.sent();
}

void SessionEvents::sent()
{
    m_holding = false;
    deliverWaiting();
}

// In order, also those a subscriber tells meanwhile; a delivery further up
// the stack (a subscriber's tell) goes on with the rest.
void SessionEvents::deliverWaiting()
{
    if (m_delivering)
        return;
    m_delivering = true;
    struct Done {
        bool &delivering;
        ~Done() { delivering = false; }
    } done{m_delivering};
    while (!m_waiting.empty()) {
        const std::function<void()> deliver = std::move(m_waiting.front());
        m_waiting.pop_front();
        deliver();
    }
}
