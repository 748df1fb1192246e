// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_session.h"

#include "card_reply.h"
#include "card_report.h"
#include "console_log.h"
#include "designed_log.h"
#include "event_dispatch.h"
#include "field_text.h"
#include "korean_code_page.h"
#include "log_lines.h"
#include "number_field.h"
#include "pending_events.h"
#include "refusal_log.h"
#include "send_scheduler.h"
#include "session_capture.h"
#include "session_texts.h"

#include <QTimer>

namespace {
constexpr int refreshIntervalMs = 1000;

using SessionEvent::describeConnection;
using Clock = OutgoingFrame::Clock;

QByteArray bytesOf(const Frame &frame)
{
    return QByteArray(frame.data(), qsizetype(frame.size()));
}
}  // namespace

ConsoleSession::ConsoleSession(QObject *parent) : ConsoleSession(SessionOptions{}, parent) {}

ConsoleSession::ConsoleSession(SendPacing pacing, QObject *parent) : ConsoleSession(sessionOptionsPaced(pacing), parent)
{
}

ConsoleSession::ConsoleSession(SessionOptions options, QObject *parent)
    : QObject(parent),
      ServerSocket1(new TServerSocket(this)),
      Timer1(new QTimer(this)),
      m_options(std::move(options)),
      m_events(new SessionEvents(this)),
      m_protocolView(new ConsoleLog(QStringLiteral("protocol"), this)),
      m_cardLog(new ConsoleLog(QStringLiteral("card"), this))
{
    for (const OperatorField field : OperatorFields::all)
        setField(field, OperatorFields::initialText(field));
    // The capture first: a connection's packets are in the file before the
    // line that tells of them is anywhere.
    m_capture = new SessionCapture(*m_events, this);
    new DesignedLog(*m_events, *m_protocolView, *m_cardLog, this);
    connect(&m_capture->recorder(), &PcapRecorder::failed, this, [this](const QString &error) {
        const QString path = m_capture->recorder().path();
        m_events->tell(&SessionEvents::captureChanged, {false, path});
        m_events->tell(&SessionEvents::captureFailed, {path, error});
    });
    m_sends = std::make_unique<SendScheduler>(
        m_options.pacing,
        [this](TCustomWinSocket &connection, const OutgoingFrame &frame, Clock::duration held) {
            return transmit(connection, frame, held);
        },
        [this](int position) { TargetIndex = position; }, *m_events, this);
    ServerSocket1->setBindAddress(m_options.bindAddress);
    ServerSocket1->setAllowedNetworks({m_options.allowedNetworks.begin(), m_options.allowedNetworks.end()});
    auto *refusals = new RefusalLog(*m_events, this);
    ServerSocket1->onRefused = [refusals](const QString &peerAddress) { refusals->refused(peerAddress); };
    wireSocketEvents();
    connect(Timer1, &QTimer::timeout, this, [this] { dispatchEvent([this] { refreshClientList(); }); });
    Timer1->start(refreshIntervalMs);
}

// Connections still open end in the capture as the program's exit closes
// them (the capture is a child, and goes after this).
ConsoleSession::~ConsoleSession() = default;

void ConsoleSession::wireSocketEvents()
{
    // Raised from inside the socket layer, which dispatches them itself (or
    // from inside a handler, whose failure they then become).
    ServerSocket1->onListen = [this] { ServerSocket1Listen(); };
    ServerSocket1->onClientConnect = [this](TCustomWinSocket *socket) { ServerSocket1ClientConnect(socket); };
    ServerSocket1->onClientDisconnect = [this](TCustomWinSocket *socket) { ServerSocket1ClientDisconnect(socket); };
    ServerSocket1->onClientRead = [this](TCustomWinSocket *socket, const ReceivedBytes &received) {
        ServerSocket1ClientRead(socket, received);
    };
    ServerSocket1->onClientError = [this](TCustomWinSocket *socket, TErrorEvent event, int &errorCode) {
        ServerSocket1ClientError(socket, event, errorCode);
    };
    ServerSocket1->onClientUnlisted = [this](std::uint64_t id, int position) {
        m_events->tell(&SessionEvents::connectionUnlisted, {id, position});
    };
}

void ConsoleSession::writeField(OperatorField field, const QString &text)
{
    setField(field, text);
    m_events->tell(&SessionEvents::fieldWritten, {field, text});
}

// --- Listener ------------------------------------------------------------

void ConsoleSession::startListening()
{
    ServerSocket1->setPort(readPortField(field(OperatorField::Port)));
    ServerSocket1->open();
}

void ConsoleSession::stopListening()
{
    if (ServerSocket1->isActive()) {
        m_endings.clear();
        m_events->tell(&SessionEvents::listeningStopped, {});
    }
    ServerSocket1->close();
}

void ConsoleSession::listenOn(int port)
{
    ServerSocket1->setPort(port);
    ServerSocket1->open();
}

void ConsoleSession::ServerSocket1Listen()
{
    const int port = ServerSocket1->localPort();
    m_events->tell(&SessionEvents::listenerBound, {port});
    m_events->tell(&SessionEvents::listeningStarted, {port});
}

void ConsoleSession::ServerSocket1ClientConnect(TCustomWinSocket *Socket)
{
    m_events->tell(&SessionEvents::connectionAccepted, {describeConnection(*Socket), Socket->endpoints()});
}

void ConsoleSession::ServerSocket1ClientDisconnect(TCustomWinSocket *Socket)
{
    m_events->tell(&SessionEvents::connectionEnded, {describeConnection(*Socket), m_endings.take(Socket)});
    m_sends->connectionClosed(*Socket);
}

// The socket layer has read the bytes (at most a receive buffer's 1,024)
// for this event. The sender index is the first listed connection from the
// same address, so devices behind one address all resolve to the earliest of
// them; one the system knows has gone is passed over. A card report's
// answer leaves before the subscribers hear of the read: they are told, in
// the same order, once it is with the system.
void ConsoleSession::ServerSocket1ClientRead(TCustomWinSocket *Socket, const ReceivedBytes &Received)
{
    const int senderIndex = ServerSocket1->replyPosition(*Socket);
    const SessionEvent::Connection sender = describeConnection(*Socket);
    const SessionEvents::AnswerFirst answerFirst(*m_events);
    m_events->tell(&SessionEvents::bytesReceived, {sender, Received.bytes, Received.arrivedAt, Received.readAt});
    handleCardReport(sender, Received, senderIndex);
}

void ConsoleSession::ServerSocket1ClientError(TCustomWinSocket *Socket, TErrorEvent, int &ErrorCode)
{
    // The lines of a read whose answer failed come before the failure's,
    // and before any other device's that the pending events bring.
    m_events->sent();
    // Before anything here can fail: the connection may close without us.
    m_endings.failing(Socket, ErrorCode);
    const std::optional<QString> entry = shownClientEntry(TargetIndex);
    m_events->tell(&SessionEvents::connectionFailed, {describeConnection(*Socket), socketErrorKind(ErrorCode),
                                                      ErrorCode, systemErrorText(ErrorCode), entry});
    if (!entry)
        throw listIndexOutOfBounds(TargetIndex);
    letPendingEventsRun();
    ErrorCode = 0;
    m_endings.closingAfterError(Socket);
    Socket->close();
}

// The entry as the last refresh showed it, which need not be the failing
// connection's.
std::optional<QString> ConsoleSession::shownClientEntry(int position) const
{
    if (position < 0 || position >= m_shownClientEntries.size())
        return std::nullopt;
    return m_shownClientEntries[position];
}

// What clearing and refilling the list would show, told as the positions
// that changed: with thousands of devices a refill costs more than a frame.
void ConsoleSession::refreshClientList()
{
    const int count = ServerSocket1->count();
    QList<int> changed;
    for (int position = 0; position < count; ++position) {
        QString entry = LogLines::clientListEntry(position, ServerSocket1->connectionAt(position)->peerAddress());
        if (position < m_shownClientEntries.size()) {
            if (m_shownClientEntries[position] != entry) {
                m_shownClientEntries[position] = std::move(entry);
                changed << position;
            }
        } else {
            m_shownClientEntries.append(std::move(entry));
            changed << position;
        }
    }
    m_shownClientEntries.resize(count);
    m_events->tell(&SessionEvents::clientListRefreshed, {changed, count});
}

// --- Logs ------------------------------------------------------------------

void ConsoleSession::clearLogs()
{
    m_protocolView->clear();
    m_cardLog->clear();
}

// --- Commands ----------------------------------------------------------

void ConsoleSession::pollDevice()
{
    sendToAddressedDevice(buildPollFrame, SessionEvent::Sent::Poll);
}

void ConsoleSession::approveDevice()
{
    sendToAddressedDevice(buildApproveFrame, SessionEvent::Sent::Approve);
}

void ConsoleSession::rejectDevice()
{
    sendToAddressedDevice(buildRejectFrame, SessionEvent::Sent::Reject);
}

void ConsoleSession::requestVersion()
{
    TargetIndex = 0;
    sendAndLog(versionRequestFrame(), SessionEvent::Sent::VersionRequest);
}

void ConsoleSession::requestRetry()
{
    TargetIndex = 0;
    sendAndLog(retryRequestFrame(), SessionEvent::Sent::RetryRequest);
}

// Free text goes out as typed, without a frame, a log line or a pause. The
// field has no length limit, so a long text is sent whole; what the system
// does not take at once the connection sends as the device reads.
void ConsoleSession::sendFreeText()
{
    const int position = readIntegerField(field(OperatorField::Index));
    TCustomWinSocket *connection = ServerSocket1->connectionAt(position);
    OutgoingFrame text;
    text.bytes = inKoreanCodePage(field(OperatorField::FreeText));
    text.what = SessionEvent::Sent::FreeText;
    transmit(*connection, text, {});
}

// A frame of the developer's own goes the framed commands' way, so the log,
// the pause and the error path name its position as they would a poll's.
void ConsoleSession::sendFrame(const QString &position, const Frame &frame)
{
    TargetIndex = readIntegerField(position);
    sendAndLog(frame, SessionEvent::Sent::HandMadeFrame);
}

// Resolved at the moment of sending: a device picked before an earlier one
// left is reached at its new position.
void ConsoleSession::sendFrame(const PickedDevice &device, const Frame &frame)
{
    sendFrame(QString::number(addressedPosition(device)), frame);
}

// TargetIndex is taken first: it stays set even when the frame cannot be
// built or sent.
void ConsoleSession::sendToAddressedDevice(Frame (*buildFrame)(char, char), SessionEvent::Sent what)
{
    TargetIndex = readIntegerField(field(OperatorField::Index));
    const auto [id0, id1] = deviceIdBytes();
    sendAndLog(buildFrame(id0, id1), what);
}

void ConsoleSession::sendAndLog(const Frame &frame, SessionEvent::Sent what)
{
    TCustomWinSocket *connection = ServerSocket1->connectionAt(TargetIndex);
    OutgoingFrame outgoing;
    outgoing.bytes = bytesOf(frame);
    outgoing.what = what;
    outgoing.answers = std::exchange(m_answering, std::nullopt);
    std::optional<FaultAction> fault;
    if (!m_replyFaults.isEmpty()) {
        if (const auto taken = m_replyFaults.take(connection->peerAddress())) {
            fault = taken->action;
            if (taken->usedUp)
                m_events->tell(&SessionEvents::replyFaultsChanged,
                               {SessionEvent::ReplyFaultsChanged::Change::Used, {}, m_replyFaults.count()});
        }
    }
    m_sends->send(*connection, std::move(outgoing), fault);
}

bool ConsoleSession::transmit(TCustomWinSocket &connection, const OutgoingFrame &frame, Clock::duration held)
{
    // Taken before sending: a failed send closes the connection.
    const SessionEvent::Connection before = describeConnection(connection);
    bool mayReachDevice = false;
    try {
        mayReachDevice = connection.send(frame.bytes);
        m_events->sent();
    } catch (...) {
        // The error path failed inside the send: the command ends here, and
        // its answer with it.
        if (frame.answers)
            tellAnswerLost(*m_events, *frame.answers, SessionEvent::Loss::CommandFailed);
        throw;
    }
    const Clock::time_point handedOver = Clock::now();
    m_events->tell(&SessionEvents::bytesSent,
                   {before, frame.bytes, frame.what, frame.fault, held, mayReachDevice, connection.isConnected()});
    if (frame.answers)
        tellAnswered(*frame.answers, before, mayReachDevice, handedOver);
    if (frame.then != FaultPlan::Then::Nothing && connection.isConnected()) {
        if (frame.then == FaultPlan::Then::Reset) {
            m_endings.endingOnPurpose(&connection, SessionEvent::Ending::ConsoleReset);
            connection.reset();
        } else {
            m_endings.endingOnPurpose(&connection, SessionEvent::Ending::ConsoleClosed);
            connection.close();
        }
    }
    return mayReachDevice;
}

void ConsoleSession::tellAnswered(const OutgoingFrame::AnsweredReport &report, const SessionEvent::Connection &sentTo,
                                  bool mayReachDevice, Clock::time_point handedOver)
{
    using SessionEvent::Delivery;
    const Delivery delivery = !mayReachDevice                ? Delivery::Lost
                            : sentTo.id == report.connection ? Delivery::ToReporter
                                                             : Delivery::Elsewhere;
    const Clock::duration since = delivery == Delivery::Lost ? Clock::duration{} : handedOver - report.arrivedAt;
    const SessionEvent::Loss loss = delivery == Delivery::Lost ? SessionEvent::Loss::NotSent : SessionEvent::Loss::None;
    m_events->tell(&SessionEvents::cardAnswered,
                   {report.connection, report.address, report.answer, delivery, loss, sentTo, since});
}

// Each character is one byte, as the card report path wrote it; a
// one-character field gives a zero second byte.
std::pair<char, char> ConsoleSession::deviceIdBytes() const
{
    const QByteArray id = field(OperatorField::DeviceId).toLatin1();
    if (id.isEmpty())
        throw SessionTexts::emptyDeviceId();
    return {id[0], id.size() > 1 ? id[1] : '\0'};
}

// --- Card reports --------------------------------------------------------

void ConsoleSession::handleCardReport(const SessionEvent::Connection &sender, const ReceivedBytes &received,
                                      int senderIndex)
{
    const std::optional<CardReport> report = decodeCardReport(
        std::string_view(received.bytes.constData(), std::size_t(received.bytes.size())));
    if (!report)
        return;  // too short to hold a card number
    m_events->tell(&SessionEvents::cardReported, {sender, *report, senderIndex, received.arrivedAt, received.readAt});

    const CardReply reply = decideCardReply(*report, m_automaticApproval, field(OperatorField::ApprovedCard));
    if (reply == CardReply::None)
        return;
    const auto answer = reply == CardReply::Approve ? SessionEvent::Answer::Approve : SessionEvent::Answer::Reject;
    answerCardReport(*report, senderIndex, reply, {sender.id, sender.address, answer, received.arrivedAt});
}

// The reply commands read their destination and device ID from the
// operator's fields, so the sender's position and ID are written there
// first, where the operator sees them, and the reply answers the sender
// with its own ID.
void ConsoleSession::answerCardReport(const CardReport &report, int senderIndex, CardReply reply,
                                      OutgoingFrame::AnsweredReport answered)
{
    writeField(OperatorField::CardNumber, fieldText(report.cardNumber));
    writeField(OperatorField::Index, QString::number(senderIndex));
    writeField(OperatorField::DeviceId, fieldText(report.deviceId));
    // Taken by the send it answers with; a reply that fails before its send
    // leaves it for no other, and that answer is lost.
    m_answering = std::move(answered);
    struct Forget {
        ConsoleSession &session;
        ~Forget()
        {
            if (session.m_answering)
                tellAnswerLost(*session.m_events, *std::exchange(session.m_answering, std::nullopt),
                               SessionEvent::Loss::CommandFailed);
        }
    } forget{*this};
    if (reply == CardReply::Approve)
        approveDevice();
    else
        rejectDevice();
}
