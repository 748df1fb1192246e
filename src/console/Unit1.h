#pragma once
// The console window: every control, the listener and the timer, and the
// handlers that hold the console's behaviour.

#include "TServerSocket.h"
#include "frame.h"

#include <QWidget>

#include <memory>
#include <string_view>

class ConsoleLog;
class QTimer;
namespace Ui {
class TForm1;
}

// The fields an operator fills in before pressing a button, for fronts that
// drive the handlers without the window's controls (the headless console).
enum class OperatorField { Port, Index, DeviceId, ApprovedCard, FreeText };

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The list position last addressed by a framed command; the connection
    // error handler names the client-list entry found there.
    int TargetIndex = 0;

    TServerSocket *ServerSocket1;
    QTimer *Timer1;

    ConsoleLog &protocolView() const { return *m_protocolView; }
    ConsoleLog &cardLog() const { return *m_cardLog; }

    // Fills a field as typing would, except that no typing limit cuts it.
    void setOperatorField(OperatorField field, const QString &text);
    void setAutomaticApproval(bool on);
    // The client list and the connection counter as the window shows them.
    QStringList clientListEntries() const { return m_shownClientEntries; }
    QString connectionCounterText() const;

    // Handlers. Each runs from the event loop through dispatchEvent(); the
    // card report path also calls the approval commands directly.
    void Button1Click();   // CONNECT
    void Button4Click();   // DISCON
    void Button6Click();   // CLEAR
    void Button3Click();   // 폴링: poll frame
    void Button5Click();   // OK승인: approve frame
    void Button7Click();   // 에러승인: reject frame
    void Button10Click();  // get Ver: version request frame
    void Button11Click();  // retry: retry request frame
    void Button2Click();   // SEND: free text
    void ListBox1Click();
    void Timer1Timer();
    void FormActivate();

    void ServerSocket1Listen();
    void ServerSocket1ClientConnect(TCustomWinSocket *Socket);
    void ServerSocket1ClientDisconnect(TCustomWinSocket *Socket);
    void ServerSocket1ClientRead(TCustomWinSocket *Socket);
    void ServerSocket1ClientError(TCustomWinSocket *Socket, TErrorEvent ErrorEvent, int &ErrorCode);

    void btnGetIpClick();
    bool GetIPFromHost(QString &hostName, QString &address, QString &errorText);

signals:
    // The operator closed the window, which ends the program.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void wireEvents();
    void adaptFieldsToThisPlatform();

    // Poll, approve and reject: the INDEX position, the Device ID's bytes.
    void sendToAddressedDevice(Frame (*buildFrame)(char, char));
    // The framed commands' send-and-log step: send to the connection at
    // TargetIndex, log the whole frame, pause for the device.
    void sendAndLog(const Frame &frame);
    // The Device ID field's first and second characters as frame bytes.
    std::pair<char, char> deviceIdBytes() const;

    int findSenderIndex(const QString &peerAddress) const;
    QString clientListEntryAt(int position) const;
    void handleCardReport(std::string_view received, const QString &peerAddress, int senderIndex);

    std::unique_ptr<Ui::TForm1> ui;
    ConsoleLog *m_protocolView;
    ConsoleLog *m_cardLog;
    QStringList m_shownClientEntries;  // the client list's entries, as shown
    bool m_activated = false;
};
