// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the session tells the world, as plain values: the engine states
// facts and formats nothing. The designed log lines, the capture, the
// statistics, the headless output and the window's indicators are
// subscribers; a feature that would need an `if (featureOn)` in a handler
// subscribes here instead.
//
// Events are delivered on the event loop's thread, in the order they were
// told and, for each, in the order the subscribers connected: at once, or,
// while a read event is being answered, as soon as its answer's bytes are
// with the system (SessionEvents::AnswerFirst), before anything else can
// happen. Every event is a value made of values: a connection
// is named by its id, bytes and reports are copies (shared, not copied
// again, by QByteArray), and nothing points into the engine. A subscriber may
// keep an event as long as it likes; what it cannot do is reach a
// connection through one. What a subscriber needs to know about a
// connection comes in an event: its ends at accept, its position then, and
// every move of the positions after (ConnectionUnlisted).

#include "card_report.h"
#include "connection_endpoints.h"
#include "operator_fields.h"
#include "reply_fault.h"
#include "socket_error_kind.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class TCustomWinSocket;

namespace SessionEvent {

using Clock = std::chrono::steady_clock;

// Names one connection for good: never reused. Ids grow in the order
// connections are listed, so the ids of the listed connections, in list
// order, are sorted: a subscriber that keeps them finds a position by
// binary search.
using ConnectionId = std::uint64_t;

// A connection as it was when the event happened.
struct Connection {
    ConnectionId id = 0;
    QString address;  // the device's, as accepted; kept after the close
    std::uint16_t port = 0;
    int position = -1;  // in the connection list
    bool open = false;

    // As the connection itself tells it: empty once it closed.
    QString peerAddress() const { return open ? address : QString(); }
};

// The listener is bound to its port (the one the system chose, for port 0);
// listening starts next.
struct ListenerBound {
    int port = 0;
};

struct ListeningStarted {
    int port = 0;
};

// Every connection went with it, without events of their own.
struct ListeningStopped {};

// Devices the allowed networks turned away, reset at accept. The first from
// an address comes with no repeats; then at most one a minute per address
// with how many more came (repeats). No address: refusals of addresses past
// the ones tracked, counted together.
struct ConnectionRefused {
    QString address;
    qint64 repeats = 0;
};

// Listed at the end of the connection list (connection.position).
struct ConnectionAccepted {
    Connection connection;
    std::optional<ConnectionEndpoints> endpoints;  // none when the system could not tell them
};

// The connection left the list from `position`, on a turn after its end:
// every connection listed after it moved down by one. One event per
// departure, whatever the number of devices.
struct ConnectionUnlisted {
    ConnectionId id = 0;
    int position = 0;
};

struct BytesReceived {
    Connection connection;
    QByteArray bytes;
    Clock::time_point arrivedAt;  // when they reached the machine
    Clock::time_point readAt;     // when the console read them
};

// What a piece of sent bytes was.
enum class Sent : std::uint8_t {
    Poll,
    Approve,
    Reject,
    VersionRequest,
    RetryRequest,
    FreeText,       // the operator's text, unframed: not logged
    HandMadeFrame,  // sendhex, frame, Send Frame...
};

struct BytesSent {
    Connection connection;  // as it was before the send (a failed send closes it)
    QByteArray bytes;       // as they went out, after any fault
    Sent what = Sent::Poll;
    std::optional<FaultAction> fault;  // the fault that made these bytes
    Clock::duration held{};            // how long pacing or a fault held them
    bool mayReachDevice = false;       // the system took them or queued them
    bool openAfter = false;            // the connection was still open once the send returned
};

// A fault kept a frame from the wire altogether (drop).
struct FrameWithheld {
    Connection connection;
    Sent what = Sent::Poll;
    FaultAction fault;
};

// Frames held for their time were not sent: their device went away.
struct HeldFramesDropped {
    QString peerAddress;
    int count = 0;
    bool heldByFault = false;  // a fault held them, rather than pacing alone
};

// How a connection ended: who ended it, and how.
enum class Ending : std::uint8_t {
    DeviceClosed,   // the device closed in order (FIN)
    DeviceReset,    // the device reset it
    ConsoleClosed,  // the console closed it while it still worked
    ConsoleReset,   // the console reset it (a reply fault)
    Failed,         // the system tore it down on an error (a time-out, an unreachable host)
};

struct ConnectionEnded {
    Connection connection;
    Ending ending = Ending::DeviceClosed;
};

// The system reported an error on a connection; the console closes it.
struct ConnectionFailed {
    Connection connection;
    SocketErrorKind kind = SocketErrorKind::Unknown;
    int code = 0;  // the system's error number
    QString text;  // the system's words for it
    // The client-list entry the error handler names (the one the last
    // refresh showed at TargetIndex, not necessarily this connection's);
    // none when the list has no entry there, and the handler fails instead.
    std::optional<QString> clientListEntry;
};

struct CardReported {
    Connection connection;
    CardReport report;
    int senderIndex = 0;  // the position its answer goes to
    Clock::time_point arrivedAt;
    Clock::time_point readAt;
};

enum class Answer : std::uint8_t { Approve, Reject };

// Where an answer to a card report went.
enum class Delivery : std::uint8_t {
    ToReporter,  // its bytes went to the connection that carried the report
    Elsewhere,   // to another connection from the same address (the first listed one)
    Lost,        // nowhere: the send failed or was refused, or the frame was dropped or withheld
};

// How a lost answer was told to the operator.
enum class Loss : std::uint8_t {
    None,           // not lost
    NotSent,        // its "Send-->: " line is logged: the send reached no device
    CommandFailed,  // its command failed before its "Send-->: " line; the failure says why, not whose
    Refused,        // a failure that names the device (too many frames wait for it)
    Dropped,        // it waited for its time, and the device went away (said so)
    Withheld,       // a drop fault kept it (the fault line says so)
};

// Every card report the console decided to answer is told once, when its
// answer went or was lost.
struct CardAnswered {
    ConnectionId reportConnection = 0;
    QString reportAddress;
    Answer answer = Answer::Approve;
    Delivery delivery = Delivery::Lost;
    Loss loss = Loss::None;
    std::optional<Connection> sentTo;  // as it was before the send; none when nothing was sent
    // From the report's arrival to the answer's bytes handed to the system
    // (zero when lost).
    Clock::duration sinceArrival{};
};

struct ReplyFaultsChanged {
    enum class Change : std::uint8_t { Added, Removed, Cleared, Used } change = Change::Added;
    QString faultText;  // the fault added or removed, as the grammar writes it
    int count = 0;      // faults set now
};

// The operator asked which faults are set.
struct ReplyFaultsListed {
    QStringList faults;
};

struct CaptureChanged {
    bool recording = false;
    QString path;
};

// A capture stopped on its own (its file failed or filled).
struct CaptureFailed {
    QString path;
    QString error;
};

// A handler wrote an operator field (the card report path), for fronts that
// show it.
struct FieldWritten {
    OperatorField field = OperatorField::Index;
    QString text;
};

// A refresh changed these positions of the client list (appended ones
// included, in order); entries from `count` on went away.
struct ClientListRefreshed {
    QList<int> changedPositions;
    int count = 0;
};

// The connection as it is now.
Connection describeConnection(const TCustomWinSocket &connection);

}  // namespace SessionEvent

// The publisher. The session tells (tell(), never a bare emit, so that an
// event told while others wait comes after them); nothing else does.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The facts of a read event wait, in order, while its answer is made
    // and sent: the device's answer leaves before any subscriber formats,
    // shows, counts or writes anything of the read, so the turnaround is the
    // system's and the reply's own, not the subscribers'. What waits is told
    // once the answer's bytes are with the system (sent()), and in any case
    // before anything else may happen: before a handler lets pending events
    // run (the error handler calls sent() first), and when the hold ends,
    // even by a failure, before its box. Every subscriber thus sees the
    // events as before, in the same order and with the same values, only
    // later by the time the send took.
    class AnswerFirst {
    public:
        explicit AnswerFirst(SessionEvents &events);
        ~AnswerFirst();
        AnswerFirst(const AnswerFirst &) = delete;
        AnswerFirst &operator=(const AnswerFirst &) = delete;

    private:
        SessionEvents &m_events;
        bool m_holds;  // false inside a hold already in force
    };

    // Emits the event now, or, while events wait, after them.
    template <typename Event>
    void tell(void (SessionEvents::*signal)(const Event &), Event event)
    {
        if (!m_holding && m_waiting.empty()) {
            (this->*signal)(event);
            return;
        }
        m_waiting.emplace_back([this, signal, event = std::move(event)] { (this->*signal)(event); });
        if (!m_holding)
            deliverWaiting();  // told by a subscriber while the waiting ones go out
    }

    // The answer under way is with the system: what waits is told now, and
    // what is told from now on goes at once.
    void sent();

signals:
    void listenerBound(const SessionEvent::ListenerBound &event);
    void listeningStarted(const SessionEvent::ListeningStarted &event);
    void listeningStopped(const SessionEvent::ListeningStopped &event);
    void connectionRefused(const SessionEvent::ConnectionRefused &event);
    void connectionAccepted(const SessionEvent::ConnectionAccepted &event);
    void connectionUnlisted(const SessionEvent::ConnectionUnlisted &event);
    void bytesReceived(const SessionEvent::BytesReceived &event);
    void bytesSent(const SessionEvent::BytesSent &event);
    void frameWithheld(const SessionEvent::FrameWithheld &event);
    void heldFramesDropped(const SessionEvent::HeldFramesDropped &event);
    void connectionFailed(const SessionEvent::ConnectionFailed &event);
    void connectionEnded(const SessionEvent::ConnectionEnded &event);
    void cardReported(const SessionEvent::CardReported &event);
    void cardAnswered(const SessionEvent::CardAnswered &event);
    void replyFaultsChanged(const SessionEvent::ReplyFaultsChanged &event);
    void replyFaultsListed(const SessionEvent::ReplyFaultsListed &event);
    void captureChanged(const SessionEvent::CaptureChanged &event);
    void captureFailed(const SessionEvent::CaptureFailed &event);
    void fieldWritten(const SessionEvent::FieldWritten &event);
    void clientListRefreshed(const SessionEvent::ClientListRefreshed &event);

private:
    void deliverWaiting();

    bool m_holding = false;
    bool m_delivering = false;
    std::deque<std::function<void()>> m_waiting;
};
