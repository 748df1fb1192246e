#pragma once
// "Send Frame..." in Protocol View's context menu: a small dialog that sends
// one frame of the developer's own to a device, as raw hex bytes or built
// from its parts with the length byte and check value shown as computed,
// and says how the frame description reads the bytes (why they are not a
// frame yet, or whether the check value is right). It can send the frame
// again every so many milliseconds, a number of times or until stopped, and
// offers the frames sent by hand before.

#include "frame.h"

#include <QDialog>
#include <QElapsedTimer>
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

    // Adds the item to the view's menu; one dialog at a time, kept while
    // open, and the frames it sent kept while the program runs.
    static void addMenuItem(LogView &view, ConsoleSession &session, QWidget *dialogParent);

    // The bytes Send would send now, or nothing while the input is not bytes.
    std::optional<Frame> frame() const;
    bool isRepeating() const { return m_repeat.has_value(); }

private:
    QWidget *buildRepeatRow();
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

    // A frame being sent again and again: what, where, how many times more
    // (none: until stopped), and when it last went.
    struct Repeat {
        Frame frame;
        QString position;
        std::optional<int> left;
        int sent = 0;
        QElapsedTimer sinceLastSend;
    };
    std::optional<Repeat> m_repeat;
    QTimer m_repeatTimer;
};
