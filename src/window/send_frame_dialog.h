// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Send Frame..." in Protocol View's context menu: a small dialog that sends
// one frame of the developer's own to a device, as raw hex bytes or built
// from its parts with the length byte and check value shown as computed,
// and says how the frame description reads the bytes (why they are not a
// frame yet, or whether the check value is right). It can send the frame
// again every so many milliseconds, a number of times or until stopped, and
// offers the frames sent by hand before. The device is the one at the
// position when it was chosen (its address shown beside it): it is sent to
// wherever it is listed when the frame goes, and the position shown follows
// it; once it has left, sending fails naming it.

#include "frame.h"
#include "picked_device.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

class ConsoleSession;
class LogView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The frames sent by hand from one window in this run, newest first, each
// once, as hex text.
class SentFrameHistory {
public:
    static constexpr int kept = 20;
    void add(const QString &hex);
    const QStringList &frames() const { return m_frames; }

private:
    QStringList m_frames;
};

class SendFrameDialog : public QDialog {
    Q_OBJECT
public:
    // Without a history of its own window, the dialog keeps one for itself.
    SendFrameDialog(ConsoleSession &session, QWidget *parent = nullptr, std::shared_ptr<SentFrameHistory> history = {});

    // Sends to `device` from now on, shown at its position now; a frame
    // built from its parts carries `deviceId` (the one the device last
    // reported) when there is one.
    void pick(const PickedDevice &device, const QString &deviceId = {});

    // The bytes Send would send now, or nothing while the input is not bytes.
    std::optional<Frame> frame() const;
    bool isRepeating() const { return m_repeat.has_value(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildRepeatRow();
    // A caption of the form, its text `source` in the language installed.
    QLabel *caption(const char *source);
    void setTexts();
    // The device at the position typed, when there is one.
    void pickAt(int position);
    // The position and address of the device picked, as it is listed now.
    void showPicked();
    void showComputed();
    // Why the input gives no bytes: the hex field's first mistake, or a
    // part that cannot be.
    QString whyNoBytes() const;
    void send();
    void sendRepeated();
    void stopRepeating(const QString &why);
    void showRepeating();
    void showHistory();

    ConsoleSession &m_session;
    std::shared_ptr<SentFrameHistory> m_history;
    QSpinBox *m_position;
    QLabel *m_address;
    std::optional<PickedDevice> m_picked;  // none: the position as typed, no device there when typed
    QTabWidget *m_tabs;
    QLineEdit *m_hex;
    QComboBox *m_sentBefore;
    QLineEdit *m_deviceId;
    QLineEdit *m_command;
    QLineEdit *m_data;
    QLabel *m_length;
    QLabel *m_check;
    QLabel *m_bytes;
    QLabel *m_reading;
    QCheckBox *m_repeatOn;
    QSpinBox *m_interval;
    QSpinBox *m_count;
    QLabel *m_repeatStatus;
    QPushButton *m_send;
    QPushButton *m_stop;
    std::vector<std::pair<QLabel *, const char *>> m_captions;

    // A frame being sent again and again: what, where, how many times more
    // (none: until stopped), and when it last went.
    struct Repeat {
        Frame frame;
        std::optional<PickedDevice> device;
        QString position;
        std::optional<int> left;
        int sent = 0;
        QElapsedTimer sinceLastSend;
    };
    std::optional<Repeat> m_repeat;
    QTimer m_repeatTimer;
};

// The window's one Send Frame dialog: opened from a menu or for a device,
// kept while open, and the frames sent by hand kept while the program runs.
class SendFrameOpener : public QObject {
    Q_OBJECT
public:
    SendFrameOpener(ConsoleSession &session, QWidget *dialogParent);
    // "Send Frame..." in the view's menu.
    void addMenuItem(LogView &view);
    void addItem(QMenu *menu);
    // Shows the dialog (opening it if it is not open), for `device` when
    // one is given, with the device ID it reported.
    SendFrameDialog *open(const std::optional<PickedDevice> &device = std::nullopt, const QString &deviceId = {});

private:
    ConsoleSession &m_session;
    QWidget *m_dialogParent;
    QPointer<SendFrameDialog> m_open;
    std::shared_ptr<SentFrameHistory> m_history = std::make_shared<SentFrameHistory>();
};
