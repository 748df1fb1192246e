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
#include "frame.h"
#include "operator_fields.h"
#include "reply_fault_set.h"
#include "send_pacing.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <array>
#include <memory>
#include <string_view>

class ConsoleLog;
class DevicePacing;
class FaultedSends;
class QTimer;
class SessionCapture;
struct CardReport;
enum class CardReply;

class ConsoleSession : public QObject {
    Q_OBJECT
public:
    explicit ConsoleSession(QObject *parent = nullptr);
    // Framed sends paced as `pacing` says, for the session's whole life.
    explicit ConsoleSession(SendPacing pacing, QObject *parent = nullptr);
    ~ConsoleSession() override;

    SendPacing pacing() const { return m_devicePacing ? SendPacing::Device : SendPacing::Global; }
    // Frames held for their device's pause (always 0 when pacing globally).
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
    void startListening();    // CONNECT
    void stopListening();     // DISCON
    void clearLogs();         // CLEAR
    void pollDevice();        // 폴링
    void approveDevice();     // OK승인
    void rejectDevice();      // 에러승인
    void requestVersion();    // get Ver
    void requestRetry();      // retry
    void sendFreeText();      // SEND
    // Any bytes as a frame, sent by hand to the connection at `position`
    // (read as the INDEX field is read) and logged and paced as the framed
    // commands are; the bytes are not checked.
    void sendFrame(const QString &position, const Frame &frame);
    void refreshClientList(); // the timer's tick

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
    // The fault at `index` in replyFaults()'s order, the others left as they
    // are; nothing if there is none there.
    void removeReplyFault(int index);
    void clearReplyFaults();
    // Writes the faults set, one a line, into the protocol log.
    void listReplyFaults();
    QStringList replyFaults() const { return m_replyFaults.list(); }
    bool hasReplyFaults() const { return !m_replyFaults.isEmpty(); }

    // The socket events.
    void ServerSocket1Listen();
    void ServerSocket1ClientConnect(TCustomWinSocket *Socket);
    void ServerSocket1ClientDisconnect(TCustomWinSocket *Socket);
    void ServerSocket1ClientRead(TCustomWinSocket *Socket);
    void ServerSocket1ClientError(TCustomWinSocket *Socket, TErrorEvent ErrorEvent, int &ErrorCode);

signals:
    // A handler wrote a field (the card report path), for fronts that show it.
    void fieldWritten(OperatorField field, const QString &text);
    // A refresh changed these positions of the client list (appended ones
    // included, in order); entries past shownConnectionCount() went away.
    void clientListRefreshed(const QList<int> &changedPositions);
    void captureFailed(const QString &error);
    // Faults were set or cleared, or one counted its last frame.
    void replyFaultsChanged();

private:
    void wireSocketEvents();
    void writeField(OperatorField field, const QString &text);

    // Poll, approve and reject: the INDEX position, the Device ID's bytes.
    void sendToAddressedDevice(Frame (*buildFrame)(char, char));
    // The framed commands' send-and-log step: send to the connection at
    // TargetIndex, log the whole frame, pause for the device (or, pacing per
    // device, send and log it once that device's pause is over).
    void sendAndLog(const Frame &frame);
    // The Device ID field's first and second characters as frame bytes.
    std::pair<char, char> deviceIdBytes() const;

    int findSenderIndex(const QString &peerAddress) const;
    QString clientListEntryAt(int position) const;
    void handleCardReport(std::string_view received, const QString &peerAddress, int senderIndex);
    void answerCardReport(const CardReport &report, int senderIndex, CardReply reply);

    ConsoleLog *m_protocolView;
    ConsoleLog *m_cardLog;
    std::array<QString, std::size(OperatorFields::all)> m_fields;
    bool m_automaticApproval = OperatorFields::initialAutomaticApproval;
    QStringList m_shownClientEntries;
    // Set when pacing per device; the designed pause otherwise.
    std::unique_ptr<DevicePacing> m_devicePacing;
    std::unique_ptr<SessionCapture> m_capture;  // made when a capture first starts
    ReplyFaultSet m_replyFaults;
    std::unique_ptr<FaultedSends> m_faultedSends;  // made when a fault is first set
};
