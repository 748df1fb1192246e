// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console window: every control, bound to a ConsoleSession that holds
// the console's behaviour. The handlers keep their names and forward to the
// session; the window adds only what is its own (the own-address panel, the
// client list widget, the failure boxes of main.cpp).

#include "console_session.h"

#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class Cockpit;
class LogView;
class QLineEdit;
class WindowMenus;
namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT
    ConsoleSession *const m_session;  // first: the names below point into it

public:
    explicit TForm1(QWidget *parent = nullptr);
    // Framed sends paced as `pacing` says; pacing per device shows in the
    // title, so its timing is not taken for the console's own.
    explicit TForm1(SendPacing pacing, QWidget *parent = nullptr);
    // The session's options from the command line; its faults and capture
    // take effect with the session's applyStartOptions().
    explicit TForm1(const SessionOptions &options, QWidget *parent = nullptr);
    ~TForm1() override;

    ConsoleSession &session() const { return *m_session; }
    // The session's listener and refresh timer, by the names the window's
    // handlers know them by.
    TServerSocket *const ServerSocket1;
    QTimer *const Timer1;

    ConsoleLog &protocolView() const { return m_session->protocolView(); }
    ConsoleLog &cardLog() const { return m_session->cardLog(); }
    // The window's additions for many devices: growth, devices view, menus.
    Cockpit &cockpit() const { return *m_cockpit; }
    // The window's menus, which the program shows as a menu bar above it.
    WindowMenus &menus() const { return *m_menus; }
    // The log the Edit menu acts on: the one with the focus, or last had it.
    LogView *currentLog() const;

    // Fills a field as the program writes it: no typing limit cuts it.
    void setOperatorField(OperatorField field, const QString &text);
    void setAutomaticApproval(bool on);
    // The control that shows a field.
    QLineEdit *fieldEdit(OperatorField field) const;

    // Handlers, each run through dispatchEvent() by the control it belongs to.
    void Button1Click() { m_session->startListening(); }   // CONNECT
    void Button4Click() { m_session->stopListening(); }    // DISCON
    void Button6Click() { m_session->clearLogs(); }        // CLEAR
    void Button3Click() { m_session->pollDevice(); }       // 폴링: poll frame
    void Button5Click() { m_session->approveDevice(); }    // OK승인: approve frame
    void Button7Click() { m_session->rejectDevice(); }     // 에러승인: reject frame
    void Button10Click() { m_session->requestVersion(); }  // get Ver: version request frame
    void Button11Click() { m_session->requestRetry(); }    // retry: retry request frame
    void Button2Click() { m_session->sendFreeText(); }     // SEND: free text
    void ListBox1Click();
    void Timer1Timer() { m_session->refreshClientList(); }
    void FormActivate();

    void btnGetIpClick();
    bool GetIPFromHost(QString &hostName, QString &address, QString &errorText);

signals:
    // The operator closed the window, which ends the program.
    void closed();
    // A field's text changed other than by the console's own writing (a
    // report's sender written into INDEX and Device ID, a device's menu):
    // what the operator typed or pasted.
    void fieldTyped(OperatorField field, const QString &text);
    // The captions are in the language installed now.
    void retranslated();

protected:
    void showEvent(QShowEvent *event) override;
    // Another language installed: the captions in it.
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void checkFieldsAgainstSession() const;
    void bindFields();
    void wireEvents();
    void adaptFieldsToThisPlatform();
    void fitCaptionFonts();
    void sizeCaptions();
    void showClientList(const QList<int> &changedPositions);
    void showWrittenLater(OperatorField field);
    void showWrittenFields();
    void buildMenus();

    std::unique_ptr<Ui::TForm1> ui;
    bool m_activated = false;
    bool m_consoleWriting = false;  // while the console writes a field
    // Fields the session wrote that the controls show on the next turn, or
    // a screen refresh after they last did (bits by OperatorField), and
    // whether that is asked for.
    unsigned m_fieldsWritten = 0;
    bool m_showingWrittenSoon = false;
    static constexpr qint64 writtenFieldsIntervalMs = 16;
    QElapsedTimer m_sinceWrittenShown;
    QTimer m_showWrittenTimer;
    Cockpit *m_cockpit = nullptr;
    WindowMenus *m_menus = nullptr;
    QPointer<LogView> m_lastLog;
    QHash<QWidget *, QFont> m_designedCaptionFonts;
};
