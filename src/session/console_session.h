// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console without its window: the listener and its connections, the
// operator's fields as plain values, the two logs, the refresh timer, and
// every handler. The window and the headless console are fronts that fill
// the fields and call the handlers; neither holds behaviour of its own.
//
// Handlers throw Failure and are called through dispatchEvent() by whoever
// raises them (a button, a command line, the timer); socket events come
// from the socket layer, which dispatches them itself. Handlers that send
// let pending events run, so any of them may be re-entered meanwhile.

#include "TServerSocket.h"
#include "connection_endings.h"
#include "frame.h"
#include "operator_fields.h"
#include "outgoing_frame.h"
#include "picked_device.h"
#include "reply_fault_set.h"
#include "session_events.h"
#include "session_options.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <memory>
#include <string_view>

class ConsoleLog;
class QTimer;
class SendScheduler;
class SessionCapture;
struct CardReport;
struct FaultOrder;
enum class CardReply;

class ConsoleSession : public QObject {
    Q_OBJECT
public:
    explicit ConsoleSession(QObject *parent = nullptr);
    // Framed sends paced as `pacing` says, for the session's whole life.
    explicit ConsoleSession(SendPacing pacing, QObject *parent = nullptr);
    // The options chosen at start; the faults and the capture among them
    // take effect with applyStartOptions().
    explicit ConsoleSession(SessionOptions options, QObject *parent = nullptr);
    ~ConsoleSession() override;

    // Sets the faults and starts the capture the options name, once the
    // fronts have subscribed to the logs: each says so in the protocol log.
    // False with the reason when the capture cannot be made.
    bool applyStartOptions(QString *error);
    const SessionOptions &options() const { return m_options; }

    // What the session does, as it happens; the logs below are its first
    // subscriber.
    SessionEvents &events() const { return *m_events; }

    SendPacing pacing() const { return m_options.pacing; }
    // Frames held for their time: a device's pause, or a fault's wait.
    int framesHeld() const;

    // The list position last addressed by a framed command; the connection
    // error handler names the client-list entry found there.
    int TargetIndex = 0;

    TServerSocket *const ServerSocket1;
    QTimer *const Timer1;  // refreshes the client list every second

    ConsoleLog &protocolView() const { return *m_protocolView; }
    ConsoleLog &cardLog() const { return *m_cardLog; }

    QString field(OperatorField field) const { return m_fields[std::size_t(field)]; }
    // As the operator set it: no typing limit cuts it (fronts that let the
    // operator type keep to the limits themselves).
    void setField(OperatorField field, const QString &text) { m_fields[std::size_t(field)] = text; }
    bool automaticApproval() const { return m_automaticApproval; }
    void setAutomaticApproval(bool on) { m_automaticApproval = on; }

    // The client list and the connection counter as the last refresh left
    // them.
    const QStringList &clientListEntries() const { return m_shownClientEntries; }
    int shownConnectionCount() const { return int(m_shownClientEntries.size()); }

    // The operator's commands.
    void startListening();  // CONNECT
    // Listens on `port` as given, 0 included (the system chooses one then),
    // without the Port field and its rules: for the headless console's
    // --port 0.
    void listenOn(int port);
    void stopListening();   // DISCON
    void clearLogs();       // CLEAR
    void pollDevice();      // 폴링
    void approveDevice();   // OK승인
    void rejectDevice();    // 에러승인
    void requestVersion();  // get Ver
    void requestRetry();    // retry
    void sendFreeText();    // SEND
    // Any bytes as a frame, sent by hand to the connection at `position`
    // (read as the INDEX field is read) and logged and paced as the framed
    // commands are; the bytes are not checked.
    void sendFrame(const QString &position, const Frame &frame);
    // The same to a picked device, wherever it is listed now; fails naming
    // it once it has left.
    void sendFrame(const PickedDevice &device, const Frame &frame);
    void refreshClientList();  // the timer's tick

    // Record Capture: every device connection's traffic, as the console read
    // and sent it, to a new pcap file. False with the reason when the file
    // cannot be made; a capture that stops on its own says why in
    // captureFailed.
    bool startCapture(const QString &path, QString *error);
    void stopCapture();
    bool isCapturing() const;
    QString capturePath() const;

    // Reply faults: what the framed sends do wrong, until cleared. Without
    // any, every frame goes as designed.
    void addReplyFault(const ReplyFault &fault);
    // Sets, clears or lists them as the fault command's words asked.
    void applyFaultOrder(const FaultOrder &order);
    // The fault at `index` as replyFaults() lists them; false when there is
    // none there.
    bool removeReplyFault(int index);
    void clearReplyFaults();
    // Writes the faults set, one a line, into the protocol log.
    void listReplyFaults();
    QStringList replyFaults() const { return m_replyFaults.list(); }
    int replyFaultCount() const { return m_replyFaults.count(); }
    bool hasReplyFaults() const { return !m_replyFaults.isEmpty(); }

    // The socket events.
    void ServerSocket1Listen();
    void ServerSocket1ClientConnect(TCustomWinSocket *Socket);
    void ServerSocket1ClientDisconnect(TCustomWinSocket *Socket);
    void ServerSocket1ClientRead(TCustomWinSocket *Socket, const ReceivedBytes &Received);
    void ServerSocket1ClientError(TCustomWinSocket *Socket, TErrorEvent ErrorEvent, int &ErrorCode);

private:
    void wireSocketEvents();
    void writeField(OperatorField field, const QString &text);

    // Poll, approve and reject: the INDEX position, the Device ID's bytes.
    void sendToAddressedDevice(Frame (*buildFrame)(char, char), SessionEvent::Sent what);
    // The framed commands' send-and-log step for the connection at
    // TargetIndex: the fault it meets, if any, and the pacing decide when
    // and what goes out (see SendScheduler).
    void sendAndLog(const Frame &frame, SessionEvent::Sent what);
    // The one way out to the wire: sends, then publishes what went out, then
    // ends the connection when the frame says so. True when the bytes may
    // reach the device.
    bool transmit(TCustomWinSocket &connection, const OutgoingFrame &frame, OutgoingFrame::Clock::duration held);
    // The Device ID field's first and second characters as frame bytes.
    std::pair<char, char> deviceIdBytes() const;

    std::optional<QString> shownClientEntry(int position) const;
    void handleCardReport(const SessionEvent::Connection &sender, const ReceivedBytes &received, int senderIndex);
    void answerCardReport(const CardReport &report, int senderIndex, CardReply reply,
                          OutgoingFrame::AnsweredReport answered);
    // Tells where an answer went once its send returned.
    void tellAnswered(const OutgoingFrame::AnsweredReport &report, const SessionEvent::Connection &sentTo,
                      bool mayReachDevice, OutgoingFrame::Clock::time_point handedOver);

    SessionOptions m_options;
    SessionEvents *m_events;
    ConsoleLog *m_protocolView;
    ConsoleLog *m_cardLog;
    std::array<QString, std::size(OperatorFields::all)> m_fields;
    bool m_automaticApproval = OperatorFields::initialAutomaticApproval;
    QStringList m_shownClientEntries;
    ConnectionEndings m_endings;
    ReplyFaultSet m_replyFaults;
    std::unique_ptr<SendScheduler> m_sends;
    SessionCapture *m_capture;
    // The card report an approve or reject being sent answers.
    std::optional<OutgoingFrame::AnsweredReport> m_answering;
};
