// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's two logs as designed: a subscriber that writes each event
// the session publishes as the line an operator of the console knows, byte
// for byte ("Listen start", "     Re: ...", "Send-->: ...", the card line).
// The texts themselves are in log_lines.h.

#include "session_events.h"

#include <QObject>

class ConsoleLog;

class DesignedLog : public QObject {
    Q_OBJECT
public:
    DesignedLog(SessionEvents &events, ConsoleLog &protocolView, ConsoleLog &cardLog, QObject *parent = nullptr);

private:
    void sent(const SessionEvent::BytesSent &event);
    void failed(const SessionEvent::ConnectionFailed &event);
    void cardReported(const SessionEvent::CardReported &event);
    void faultsChanged(const SessionEvent::ReplyFaultsChanged &event);
    void faultsListed(const SessionEvent::ReplyFaultsListed &event);
    // A text line about a connection: a view filtered to its device shows it.
    void connectionLine(const SessionEvent::Connection &connection, const QString &text);

    ConsoleLog &m_protocolView;
    ConsoleLog &m_cardLog;
};
