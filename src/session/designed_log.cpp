// SPDX-License-Identifier: GPL-3.0-or-later
#include "designed_log.h"

#include "card_report.h"
#include "console_log.h"
#include "log_lines.h"
#include "session_texts.h"

#include <QDateTime>

namespace {
// A frame's origin as the connection told it then (no address once closed).
LineOrigin frameOrigin(const SessionEvent::Connection &connection)
{
    return {connection.peerAddress(), connection.position};
}

std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}
}  // namespace

DesignedLog::DesignedLog(SessionEvents &events, ConsoleLog &protocolView, ConsoleLog &cardLog, QObject *parent)
    : QObject(parent), m_protocolView(protocolView), m_cardLog(cardLog)
{
    connect(&events, &SessionEvents::listeningStarted, this,
            [this] { m_protocolView.appendLine(LogLines::listenStart()); });
    connect(&events, &SessionEvents::connectionRefused, this, [this](const SessionEvent::ConnectionRefused &event) {
        m_protocolView.appendLine(LogLines::refused(event.address, event.repeats));
    });
    connect(&events, &SessionEvents::connectionAccepted, this, [this](const SessionEvent::ConnectionAccepted &event) {
        connectionLine(event.connection, LogLines::clientConnected(event.connection.peerAddress()));
    });
    connect(&events, &SessionEvents::connectionEnded, this, [this](const SessionEvent::ConnectionEnded &event) {
        connectionLine(event.connection, LogLines::clientDisconnected());
    });
    connect(&events, &SessionEvents::bytesReceived, this, [this](const SessionEvent::BytesReceived &event) {
        m_protocolView.appendFrame(LogLineKind::Received, viewOf(event.bytes), frameOrigin(event.connection));
    });
    connect(&events, &SessionEvents::bytesSent, this, &DesignedLog::sent);
    connect(&events, &SessionEvents::frameWithheld, this, [this](const SessionEvent::FrameWithheld &event) {
        connectionLine(event.connection, LogLines::fault(SessionTexts::faultDescription(event.fault)));
    });
    connect(&events, &SessionEvents::heldFramesDropped, this, [this](const SessionEvent::HeldFramesDropped &event) {
        // Frames pacing alone held are a failure the operator is told of.
        if (event.heldByFault)
            m_protocolView.appendLine(LogLines::heldPiecesDropped(event.peerAddress, event.count));
    });
    connect(&events, &SessionEvents::connectionFailed, this, &DesignedLog::failed);
    connect(&events, &SessionEvents::cardReported, this, &DesignedLog::cardReported);
    connect(&events, &SessionEvents::replyFaultsChanged, this, &DesignedLog::faultsChanged);
    connect(&events, &SessionEvents::replyFaultsListed, this, &DesignedLog::faultsListed);
}

void DesignedLog::connectionLine(const SessionEvent::Connection &connection, const QString &text)
{
    // Built by hand because appendLine() is given text alone, and this line also needs an origin.
    // The time is the moment of writing, in milliseconds since the epoch.
    LogLine line;
    line.text = text;
    line.timeMs = QDateTime::currentMSecsSinceEpoch();
    line.origin = {connection.address, connection.position};
    m_protocolView.append(line);
}

// The free text goes out unlogged, as designed; every frame is logged whole,
// whatever the send achieved, and a fault says what it did on the next line.
void DesignedLog::sent(const SessionEvent::BytesSent &event)
{
    if (event.what == SessionEvent::Sent::FreeText)
        return;
    const QString fault = event.fault ? SessionTexts::faultDescription(*event.fault) : QString();
    m_protocolView.appendFrame(LogLineKind::Sent, viewOf(event.bytes), frameOrigin(event.connection), fault);
    if (event.fault)
        connectionLine(event.connection, LogLines::fault(fault));
}

// The entry the last refresh showed at TargetIndex names the failure; without
// one there is no line (the handler fails instead).
void DesignedLog::failed(const SessionEvent::ConnectionFailed &event)
{
    // The text names the entry at TargetIndex, but the origin is the connection that failed; the
    // two need not be the same device.
    if (event.clientListEntry)
        connectionLine(event.connection, LogLines::clientError(*event.clientListEntry));
}

void DesignedLog::cardReported(const SessionEvent::CardReported &event)
{
    if (event.report.isCardReport())
        m_cardLog.appendLine(LogLines::cardReport(event.report, event.connection.peerAddress()));
}

void DesignedLog::faultsChanged(const SessionEvent::ReplyFaultsChanged &event)
{
    using Change = SessionEvent::ReplyFaultsChanged::Change;
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // out a Change added later.
    switch (event.change) {
    case Change::Added: m_protocolView.appendLine(LogLines::faultSet(event.faultText)); break;
    case Change::Removed: m_protocolView.appendLine(LogLines::faultRemoved(event.faultText)); break;
    case Change::Cleared: m_protocolView.appendLine(LogLines::faultsCleared()); break;
    // Nothing is written when a fault is used; the lines about the frame it met come from the send
    // events.
    case Change::Used: break;
    }
}

void DesignedLog::faultsListed(const SessionEvent::ReplyFaultsListed &event)
{
    // An empty list gives this one line and the loop below adds none; three faults give three
    // lines, worded as when each was set.
    if (event.faults.isEmpty())
        m_protocolView.appendLine(LogLines::noFaultSet());
    for (const QString &fault : event.faults)
        m_protocolView.appendLine(LogLines::faultSet(fault));
}
