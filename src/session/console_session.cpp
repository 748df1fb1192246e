#include "console_session.h"

#include "card_reply.h"
#include "card_report.h"
#include "console_log.h"
#include "device_pacing.h"
#include "event_dispatch.h"
#include "faulted_sends.h"
#include "korean_code_page.h"
#include "log_lines.h"
#include "number_field.h"
#include "pending_events.h"
#include "session_capture.h"

#include <QTimer>

namespace {
constexpr int receiveBufferSize = 1024;
constexpr int refreshIntervalMs = 1000;
}  // namespace

ConsoleSession::ConsoleSession(QObject *parent) : ConsoleSession(SendPacing::Global, parent) {}

ConsoleSession::ConsoleSession(SendPacing pacing, QObject *parent)
    : QObject(parent), ServerSocket1(new TServerSocket(this)), Timer1(new QTimer(this)),
      m_protocolView(new ConsoleLog(QStringLiteral("protocol"), this)),
      m_cardLog(new ConsoleLog(QStringLiteral("card"), this))
{
    for (const OperatorField field : OperatorFields::all)
        setField(field, OperatorFields::initialText(field));
    wireSocketEvents();
    connect(Timer1, &QTimer::timeout, this, [this] { dispatchEvent([this] { refreshClientList(); }); });
    Timer1->start(refreshIntervalMs);
    if (pacing == SendPacing::Device)
        m_devicePacing = std::make_unique<DevicePacing>(
            *m_protocolView, [this](int position) { TargetIndex = position; },
            [this](TCustomWinSocket &connection, std::string_view bytes) {
                if (isCapturing())
                    m_capture->sent(&connection, bytes);
            },
            this);
}

// Connections still open end in the capture as the program's exit closes
// them, and the file is written out.
ConsoleSession::~ConsoleSession()
{
    if (m_capture)
        m_capture->listenerClosing();
}

bool ConsoleSession::startCapture(const QString &path, QString *error)
{
    if (!m_capture) {
        m_capture = std::make_unique<SessionCapture>();
        connect(&m_capture->recorder(), &PcapRecorder::failed, this, &ConsoleSession::captureFailed);
    }
    return m_capture->start(path, error);
}

void ConsoleSession::stopCapture()
{
    if (m_capture)
        m_capture->stop();
}

bool ConsoleSession::isCapturing() const
{
    return m_capture && m_capture->isRecording();
}

QString ConsoleSession::capturePath() const
{
    return m_capture ? m_capture->recorder().path() : QString();
}

void ConsoleSession::addReplyFault(const ReplyFault &fault)
{
    if (!m_faultedSends)
        m_faultedSends = std::make_unique<FaultedSends>(
            *m_protocolView, [this](int position) { TargetIndex = position; },
            [this](TCustomWinSocket &connection, std::string_view bytes) {
                if (isCapturing())
                    m_capture->sent(&connection, bytes);
            },
            [this](TCustomWinSocket &connection, bool reset) {
                if (!isCapturing())
                    return;
                if (reset)
                    m_capture->resetting(&connection);
                else
                    m_capture->closing(&connection);
            },
            this);
    m_replyFaults.add(fault);
    // As listed: a seed drawn for a chance is shown, so the run can be
    // repeated.
    m_protocolView->appendLine(faultSetLine(m_replyFaults.list().constLast()));
    emit replyFaultsChanged();
}

void ConsoleSession::removeReplyFault(int index)
{
    const QStringList faults = m_replyFaults.list();
    if (!m_replyFaults.remove(index))
        return;
    m_protocolView->appendLine(QStringLiteral("fault removed: ") + faults[index]);
    emit replyFaultsChanged();
}

void ConsoleSession::clearReplyFaults()
{
    m_replyFaults.clear();
    m_protocolView->appendLine(faultsClearedLine());
    emit replyFaultsChanged();
}

void ConsoleSession::listReplyFaults()
{
    const QStringList faults = m_replyFaults.list();
    if (faults.isEmpty())
        m_protocolView->appendLine(noFaultSetLine());
    for (const QString &fault : faults)
        m_protocolView->appendLine(faultSetLine(fault));
}

int ConsoleSession::framesHeld() const
{
    return m_devicePacing ? m_devicePacing->queue().heldTotal() : 0;
}

void ConsoleSession::wireSocketEvents()
{
    // Raised from inside the socket layer, which dispatches them itself (or
    // from inside a handler, whose failure they then become).
    ServerSocket1->onListen = [this] { ServerSocket1Listen(); };
    ServerSocket1->onClientConnect = [this](TCustomWinSocket *socket) { ServerSocket1ClientConnect(socket); };
    ServerSocket1->onClientDisconnect = [this](TCustomWinSocket *socket) { ServerSocket1ClientDisconnect(socket); };
    ServerSocket1->onClientRead = [this](TCustomWinSocket *socket) { ServerSocket1ClientRead(socket); };
    ServerSocket1->onClientError = [this](TCustomWinSocket *socket, TErrorEvent event, int &errorCode) {
        ServerSocket1ClientError(socket, event, errorCode);
    };
}

void ConsoleSession::writeField(OperatorField field, const QString &text)
{
    setField(field, text);
    emit fieldWritten(field, text);
}

// --- Listener ------------------------------------------------------------

void ConsoleSession::startListening()
{
    ServerSocket1->setPort(readPortField(field(OperatorField::Port)));
    ServerSocket1->open();
}

void ConsoleSession::stopListening()
{
    if (isCapturing())
        m_capture->listenerClosing();
    ServerSocket1->close();
}

void ConsoleSession::ServerSocket1Listen()
{
    m_protocolView->appendLine(LogLines::listenStart());
}

void ConsoleSession::ServerSocket1ClientConnect(TCustomWinSocket *Socket)
{
    if (isCapturing())
        m_capture->connected(Socket);
    m_protocolView->appendLine(LogLines::clientConnected(Socket->peerAddress()));
}

void ConsoleSession::ServerSocket1ClientDisconnect(TCustomWinSocket *Socket)
{
    if (isCapturing())
        m_capture->disconnected(Socket);
    m_protocolView->appendLine(LogLines::clientDisconnected());
    if (m_devicePacing)
        m_devicePacing->connectionClosed(*Socket);
    if (m_faultedSends)
        m_faultedSends->connectionClosed(*Socket);
}

void ConsoleSession::ServerSocket1ClientRead(TCustomWinSocket *Socket)
{
    std::array<char, receiveBufferSize> buffer;
    const int waiting = std::min(Socket->bytesWaiting(), receiveBufferSize);
    const int received = Socket->receive(buffer.data(), waiting);
    if (received < 0)
        return;  // refused; the error handler has dealt with the connection
    const QString peerAddress = Socket->peerAddress();
    const int senderIndex = findSenderIndex(peerAddress);
    const std::string_view bytes(buffer.data(), std::size_t(received));
    if (isCapturing())
        m_capture->received(Socket, bytes);
    m_protocolView->appendFrame(LogLineKind::Received, bytes, {peerAddress, Socket->listPosition()});
    handleCardReport(bytes, peerAddress, senderIndex);
}

// The first listed connection from the same address. Devices behind one
// address therefore all resolve to the earliest of them.
int ConsoleSession::findSenderIndex(const QString &peerAddress) const
{
    return ServerSocket1->firstPositionWithPeerAddress(peerAddress);
}

void ConsoleSession::ServerSocket1ClientError(TCustomWinSocket *Socket, TErrorEvent, int &ErrorCode)
{
    // Before anything here can fail: the connection may close without us.
    if (isCapturing())
        m_capture->failing(Socket, ErrorCode);
    m_protocolView->appendLine(LogLines::clientError(clientListEntryAt(TargetIndex)));
    letPendingEventsRun();
    ErrorCode = 0;
    if (isCapturing())
        m_capture->closing(Socket);
    Socket->close();
}

// The entry as the last refresh showed it, which need not be the failing
// connection's.
QString ConsoleSession::clientListEntryAt(int position) const
{
    if (position < 0 || position >= m_shownClientEntries.size())
        throw listIndexOutOfBounds(position);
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
    emit clientListRefreshed(changed);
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
    sendToAddressedDevice(buildPollFrame);
}

void ConsoleSession::approveDevice()
{
    sendToAddressedDevice(buildApproveFrame);
}

void ConsoleSession::rejectDevice()
{
    sendToAddressedDevice(buildRejectFrame);
}

void ConsoleSession::requestVersion()
{
    TargetIndex = 0;
    sendAndLog(versionRequestFrame());
}

void ConsoleSession::requestRetry()
{
    TargetIndex = 0;
    sendAndLog(retryRequestFrame());
}

// Free text goes out as typed, without a frame, a log line or a pause. The
// field has no length limit, so a long text is sent whole; what the system
// does not take at once the connection sends as the device reads.
void ConsoleSession::sendFreeText()
{
    const int position = readIntegerField(field(OperatorField::Index));
    TCustomWinSocket *connection = ServerSocket1->connectionAt(position);
    const QByteArray text = inKoreanCodePage(field(OperatorField::FreeText));
    if (connection->send(text) && isCapturing())
        m_capture->sent(connection, std::string_view(text.constData(), std::size_t(text.size())));
}

// A frame of the developer's own goes the framed commands' way, so the log,
// the pause and the error path name its position as they would a poll's.
void ConsoleSession::sendFrame(const QString &position, const Frame &frame)
{
    TargetIndex = readIntegerField(position);
    sendAndLog(frame);
}

// TargetIndex is taken first: it stays set even when the frame cannot be
// built or sent.
void ConsoleSession::sendToAddressedDevice(Frame (*buildFrame)(char, char))
{
    TargetIndex = readIntegerField(field(OperatorField::Index));
    const auto [id0, id1] = deviceIdBytes();
    sendAndLog(buildFrame(id0, id1));
}

void ConsoleSession::sendAndLog(const Frame &frame)
{
    TCustomWinSocket *connection = ServerSocket1->connectionAt(TargetIndex);
    if (!m_replyFaults.isEmpty()) {
        // A faulted frame goes its own way, paced per device or not: the
        // fault says when its bytes go.
        const int faultsBefore = m_replyFaults.count();
        if (const std::optional<FaultAction> fault = m_replyFaults.take(connection->peerAddress())) {
            if (m_replyFaults.count() != faultsBefore)
                emit replyFaultsChanged();
            if (m_faultedSends->sendAndLog(*connection, frame, *fault))
                pauseAfterSend();
            return;
        }
    }
    if (m_devicePacing) {
        m_devicePacing->sendAndLog(*connection, frame);
        return;
    }
    // Taken before sending: a failed send closes the connection.
    const LineOrigin origin{connection->peerAddress(), TargetIndex};
    const bool mayReachDevice = connection->send(frame);
    if (mayReachDevice && isCapturing())
        m_capture->sent(connection, std::string_view(frame.data(), frame.size()));
    m_protocolView->appendFrame(LogLineKind::Sent, frame, origin);
    // The pause paces what a device receives. A frame that went nowhere (the
    // connection was gone, or the system refused it and tore it down) has
    // nothing to pace, and pausing for it would let devices that report and
    // reset hold the console 200 ms each.
    if (mayReachDevice)
        pauseAfterSend();
}

// Each character is one byte, as the card report path wrote it; a
// one-character field gives a zero second byte.
std::pair<char, char> ConsoleSession::deviceIdBytes() const
{
    const QByteArray id = field(OperatorField::DeviceId).toLatin1();
    if (id.isEmpty())
        throw Failure(QStringLiteral("The Device ID field is empty: type the device's two-character ID"));
    return {id[0], id.size() > 1 ? id[1] : '\0'};
}

// --- Card reports --------------------------------------------------------

void ConsoleSession::handleCardReport(std::string_view received, const QString &peerAddress, int senderIndex)
{
    const std::optional<CardReport> report = decodeCardReport(received);
    if (!report)
        return;  // too short to hold a card number
    if (report->isCardReport())
        m_cardLog->appendLine(LogLines::cardReport(*report, peerAddress));

    const CardReply reply = decideCardReply(*report, m_automaticApproval, field(OperatorField::ApprovedCard));
    if (reply != CardReply::None)
        answerCardReport(*report, senderIndex, reply);
}

// The reply commands read their destination and device ID from the
// operator's fields, so the sender's position and ID are written there
// first, where the operator sees them, and the reply answers the sender
// with its own ID.
void ConsoleSession::answerCardReport(const CardReport &report, int senderIndex, CardReply reply)
{
    writeField(OperatorField::CardNumber, displayText(report.cardNumber));
    writeField(OperatorField::Index, QString::number(senderIndex));
    writeField(OperatorField::DeviceId, displayText(report.deviceId));
    if (reply == CardReply::Approve)
        approveDevice();
    else
        rejectDevice();
}
