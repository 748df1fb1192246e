// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the session tells the world, as plain values: the engine states
// facts and formats nothing. The designed log lines, the capture, the
// statistics, the headless output and the window's indicators are
// subscribers; a feature that would need an `if (featureOn)` in a handler
// subscribes here instead.
//
// Events are delivered at once, on the event loop's thread, in the order the
// subscribers connected. A connection and the bytes an event names are valid
// for the delivery only: a subscriber copies what it keeps and never queues
// an event.

#include "reply_fault.h"
#include "socket_error_kind.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

class TCustomWinSocket;
struct CardReport;

namespace SessionEvent {

using Clock = std::chrono::steady_clock;

// A connection as it was when the event happened.
struct Connection {
    const TCustomWinSocket *socket = nullptr;  // identity; valid for the delivery only
    QString address;                           // the device's, as accepted; kept after the close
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

struct ListeningStopped {};

// Devices the allowed networks turned away, reset at accept. The first from
// an address comes with no repeats; then at most one a minute per address
// with how many more came (repeats). No address: refusals of addresses past
// the ones tracked, counted together.
struct ConnectionRefused {
    QString address;
    qint64 repeats = 0;
};

struct ConnectionAccepted {
    Connection connection;
};

struct BytesReceived {
    Connection connection;
    std::string_view bytes;
    Clock::time_point readAt;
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
    Connection connection;   // as it was before the send (a failed send closes it)
    std::string_view bytes;  // as they went out, after any fault
    Sent what = Sent::Poll;
    std::optional<FaultAction> fault;  // the fault that made these bytes
    Clock::duration held{};            // how long pacing or a fault held them
    bool mayReachDevice = false;       // the system took them or queued them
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
    const CardReport *report = nullptr;  // valid for the delivery only
    int senderIndex = 0;                 // the position its answer goes to
    Clock::time_point readAt;
};

enum class Answer : std::uint8_t { Approve, Reject };

struct CardAnswered {
    Connection connection;
    Answer answer = Answer::Approve;
    Clock::duration sinceReport{};  // from the report's read to the answer's send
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

// The connection as it is now.
Connection describeConnection(const TCustomWinSocket &connection);

}  // namespace SessionEvent

// The publisher. The session emits; nothing else does.
class SessionEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void listenerBound(const SessionEvent::ListenerBound &event);
    void listeningStarted(const SessionEvent::ListeningStarted &event);
    void listeningStopped(const SessionEvent::ListeningStopped &event);
    void connectionRefused(const SessionEvent::ConnectionRefused &event);
    void connectionAccepted(const SessionEvent::ConnectionAccepted &event);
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
};
