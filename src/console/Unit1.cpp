#include "Unit1.h"

#include "ui_Unit1.h"

#include "card_reply.h"
#include "card_report.h"
#include "console_log.h"
#include "event_dispatch.h"
#include "host_address.h"
#include "korean_code_page.h"
#include "log_files.h"
#include "log_lines.h"
#include "number_field.h"
#include "pending_events.h"
#include "typing_length_limit.h"

#include <QFont>
#include <QTimer>

#include <array>

namespace {

constexpr int receiveBufferSize = 1024;
constexpr int refreshIntervalMs = 1000;
constexpr QPoint designedScreenPosition(194, 106);  // setupUi keeps only the size

// The window names the fonts it was designed with; these stand in where
// they are not installed.
void installFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("굴림체"), {QStringLiteral("NanumGothicCoding"), QStringLiteral("NanumGothic")});
}

}  // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent), ServerSocket1(new TServerSocket(this)), Timer1(new QTimer(this)), ui(new Ui::TForm1)
{
    installFontSubstitutes();
    ui->setupUi(this);
    m_protocolView = new ConsoleLog(QStringLiteral("protocol"), ui->Memo1, this);
    m_cardLog = new ConsoleLog(QStringLiteral("card"), ui->Memo2, this);
    new LogFileMenu(*m_protocolView, this);
    new LogFileMenu(*m_cardLog, this);
    adaptFieldsToThisPlatform();
    wireEvents();
    Timer1->start(refreshIntervalMs);
}

TForm1::~TForm1() = default;

void TForm1::adaptFieldsToThisPlatform()
{
    // A fixed dialog frame with a close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    move(designedScreenPosition);
    ui->ListBox1->setUniformItemSizes(true);  // every entry is one line of text
    for (QLineEdit *field : {ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit6})
        TypingLengthLimit::apply(field);
    // Captions size themselves to their text, whatever font stands in.
    for (QLabel *caption : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7,
                            ui->Label8, ui->Label9, ui->Label10})
        caption->adjustSize();
    ui->Button1->setFocus();
}

void TForm1::wireEvents()
{
    const auto handler = [this](void (TForm1::*method)()) {
        return [this, method] { dispatchEvent([this, method] { (this->*method)(); }); };
    };
    connect(ui->Button1, &QPushButton::clicked, this, handler(&TForm1::Button1Click));
    connect(ui->Button4, &QPushButton::clicked, this, handler(&TForm1::Button4Click));
    connect(ui->Button6, &QPushButton::clicked, this, handler(&TForm1::Button6Click));
    connect(ui->Button3, &QPushButton::clicked, this, handler(&TForm1::Button3Click));
    connect(ui->Button5, &QPushButton::clicked, this, handler(&TForm1::Button5Click));
    connect(ui->Button7, &QPushButton::clicked, this, handler(&TForm1::Button7Click));
    connect(ui->Button10, &QPushButton::clicked, this, handler(&TForm1::Button10Click));
    connect(ui->Button11, &QPushButton::clicked, this, handler(&TForm1::Button11Click));
    connect(ui->Button2, &QPushButton::clicked, this, handler(&TForm1::Button2Click));
    connect(ui->ListBox1, &QListWidget::itemClicked, this, handler(&TForm1::ListBox1Click));
    connect(Timer1, &QTimer::timeout, this, handler(&TForm1::Timer1Timer));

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

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        dispatchEvent([this] { FormActivate(); });
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}

void TForm1::setOperatorField(OperatorField field, const QString &text)
{
    QLineEdit *edit = nullptr;
    switch (field) {
    case OperatorField::Port: edit = ui->Edit3; break;
    case OperatorField::Index: edit = ui->Edit2; break;
    case OperatorField::DeviceId: edit = ui->Edit4; break;
    case OperatorField::ApprovedCard: edit = ui->Edit5; break;
    case OperatorField::FreeText: edit = ui->Edit1; break;
    }
    TypingLengthLimit::writeText(edit, text);
}

void TForm1::setAutomaticApproval(bool on)
{
    ui->CheckBox1->setChecked(on);
}

QString TForm1::connectionCounterText() const
{
    return ui->Label9->text();
}

// --- Listener ------------------------------------------------------------

void TForm1::Button1Click()
{
    ServerSocket1->setPort(readPortField(ui->Edit3->text()));
    ServerSocket1->open();
}

void TForm1::Button4Click()
{
    ServerSocket1->close();
}

void TForm1::ServerSocket1Listen()
{
    m_protocolView->appendLine(LogLines::listenStart());
}

void TForm1::ServerSocket1ClientConnect(TCustomWinSocket *Socket)
{
    m_protocolView->appendLine(LogLines::clientConnected(Socket->peerAddress()));
}

void TForm1::ServerSocket1ClientDisconnect(TCustomWinSocket *)
{
    m_protocolView->appendLine(LogLines::clientDisconnected());
}

void TForm1::ServerSocket1ClientRead(TCustomWinSocket *Socket)
{
    std::array<char, receiveBufferSize> buffer;
    const int waiting = std::min(Socket->bytesWaiting(), receiveBufferSize);
    const int received = Socket->receive(buffer.data(), waiting);
    if (received < 0)
        return;  // refused; the error handler has dealt with the connection
    const QString peerAddress = Socket->peerAddress();
    const int senderIndex = findSenderIndex(peerAddress);
    const std::string_view bytes(buffer.data(), std::size_t(received));
    m_protocolView->appendFrame(LogLineKind::Received, bytes, {peerAddress, Socket->listPosition()});
    handleCardReport(bytes, peerAddress, senderIndex);
}

// The first listed connection from the same address. Devices behind one
// address therefore all resolve to the earliest of them.
int TForm1::findSenderIndex(const QString &peerAddress) const
{
    return ServerSocket1->firstPositionWithPeerAddress(peerAddress);
}

void TForm1::ServerSocket1ClientError(TCustomWinSocket *Socket, TErrorEvent, int &ErrorCode)
{
    m_protocolView->appendLine(LogLines::clientError(clientListEntryAt(TargetIndex)));
    letPendingEventsRun();
    ErrorCode = 0;
    Socket->close();
}

// The entry as the last refresh showed it, which need not be the failing
// connection's.
QString TForm1::clientListEntryAt(int position) const
{
    if (position < 0 || position >= m_shownClientEntries.size())
        throw listIndexOutOfBounds(position);
    return m_shownClientEntries[position];
}

// Shows what clearing and refilling the list would show (every entry, no
// highlight, scrolled to the top), but touches only the entries that changed:
// with thousands of devices a refill costs more than a frame.
void TForm1::Timer1Timer()
{
    const int count = ServerSocket1->count();
    ui->Label9->setText(QString::number(count));
    ui->Label9->adjustSize();
    QListWidget *list = ui->ListBox1;
    for (int position = 0; position < count; ++position) {
        const QString entry = LogLines::clientListEntry(position, ServerSocket1->connectionAt(position)->peerAddress());
        if (position < m_shownClientEntries.size()) {
            if (m_shownClientEntries[position] != entry) {
                m_shownClientEntries[position] = entry;
                list->item(position)->setText(entry);
            }
        } else {
            m_shownClientEntries.append(entry);
            list->addItem(entry);
        }
    }
    while (m_shownClientEntries.size() > count) {
        m_shownClientEntries.removeLast();
        delete list->takeItem(int(m_shownClientEntries.size()));
    }
    list->clearSelection();
    list->setCurrentRow(-1);
    list->scrollToTop();
}

// --- Window --------------------------------------------------------------

void TForm1::Button6Click()
{
    m_protocolView->clear();
    m_cardLog->clear();
}

void TForm1::ListBox1Click()
{
    // Highlighting is the list's own; the INDEX field is left alone.
}

void TForm1::FormActivate()
{
    btnGetIpClick();
}

// --- Commands ----------------------------------------------------------

void TForm1::Button3Click()
{
    sendToAddressedDevice(buildPollFrame);
}

void TForm1::Button5Click()
{
    sendToAddressedDevice(buildApproveFrame);
}

void TForm1::Button7Click()
{
    sendToAddressedDevice(buildRejectFrame);
}

void TForm1::Button10Click()
{
    TargetIndex = 0;
    sendAndLog(versionRequestFrame());
}

void TForm1::Button11Click()
{
    TargetIndex = 0;
    sendAndLog(retryRequestFrame());
}

// Free text goes out as typed, without a frame, a log line or a pause. The
// field has no length limit (Unit1.ui lifts Qt's 32767), so a long text is
// sent whole; what the system does not take at once the connection sends
// as the device reads.
void TForm1::Button2Click()
{
    const int position = readIntegerField(ui->Edit2->text());
    ServerSocket1->connectionAt(position)->send(inKoreanCodePage(ui->Edit1->text()));
}

// TargetIndex is taken first: it stays set even when the frame cannot be
// built or sent.
void TForm1::sendToAddressedDevice(Frame (*buildFrame)(char, char))
{
    TargetIndex = readIntegerField(ui->Edit2->text());
    const auto [id0, id1] = deviceIdBytes();
    sendAndLog(buildFrame(id0, id1));
}

void TForm1::sendAndLog(const Frame &frame)
{
    TCustomWinSocket *connection = ServerSocket1->connectionAt(TargetIndex);
    // Taken before sending: a failed send closes the connection.
    const LineOrigin origin{connection->peerAddress(), TargetIndex};
    const bool mayReachDevice = connection->send(frame);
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
std::pair<char, char> TForm1::deviceIdBytes() const
{
    const QByteArray id = ui->Edit4->text().toLatin1();
    if (id.isEmpty())
        throw Failure(QStringLiteral("The Device ID field is empty: type the device's two-character ID"));
    return {id[0], id.size() > 1 ? id[1] : '\0'};
}

// --- Card reports --------------------------------------------------------

void TForm1::handleCardReport(std::string_view received, const QString &peerAddress, int senderIndex)
{
    const std::optional<CardReport> report = decodeCardReport(received);
    if (!report)
        return;  // too short to hold a card number
    if (report->isCardReport())
        m_cardLog->appendLine(LogLines::cardReport(*report, peerAddress));

    const CardReply reply = decideCardReply(*report, ui->CheckBox1->isChecked(), ui->Edit5->text());
    if (reply == CardReply::None)
        return;
    // The reply command reads its destination and device ID from these
    // fields, so it answers the sender with the sender's own ID.
    TypingLengthLimit::writeText(ui->Edit6, displayText(report->cardNumber));
    TypingLengthLimit::writeText(ui->Edit2, QString::number(senderIndex));
    TypingLengthLimit::writeText(ui->Edit4, displayText(report->deviceId));
    if (reply == CardReply::Approve)
        Button5Click();
    else
        Button7Click();
}

// --- Own address ---------------------------------------------------------

void TForm1::btnGetIpClick()
{
    QString hostName, address, errorText;
    if (GetIPFromHost(hostName, address, errorText))
        ui->Panel1->setText(QStringLiteral("PC IP=") + address);
}

bool TForm1::GetIPFromHost(QString &hostName, QString &address, QString &errorText)
{
    address.clear();
    const OwnHostLookup lookup = lookUpOwnHost();
    if (!lookup.hostNameRead) {
        errorText = lookup.errorText;
        return false;
    }
    hostName = lookup.hostName;
    const std::optional<IPv4Address> shown = chooseShownAddress(lookup.addresses, interfaceAddresses());
    if (!shown) {
        errorText = lookup.errorText;
        return false;
    }
    address = dottedDecimal(*shown);
    return true;
}
