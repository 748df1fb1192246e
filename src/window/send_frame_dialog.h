#pragma once
// "Send Frame..." in Protocol View's context menu: a small dialog that sends
// one frame of the developer's own to a device, as raw hex bytes or built
// from its parts with the length byte and check value shown as computed.

#include "frame.h"

#include <QDialog>

#include <optional>

class ConsoleSession;
class LogView;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class SendFrameDialog : public QDialog {
    Q_OBJECT
public:
    SendFrameDialog(ConsoleSession &session, QWidget *parent = nullptr);

    // Adds the item to the view's menu; one dialog at a time, kept while open.
    static void addMenuItem(LogView &view, ConsoleSession &session, QWidget *dialogParent);

    // The bytes Send would send now, or nothing while the input is not a frame.
    std::optional<Frame> frame() const;

private:
    void showComputed();
    void send();

    ConsoleSession &m_session;
    QSpinBox *m_position;
    QTabWidget *m_tabs;
    QLineEdit *m_hex;
    QLineEdit *m_deviceId;
    QLineEdit *m_command;
    QLineEdit *m_data;
    QLabel *m_length;
    QLabel *m_check;
    QLabel *m_bytes;
    QPushButton *m_send;
};
