#pragma once
// Protocol View's "Record Capture..." check item: the session's device
// traffic recorded to a pcap file, with its dialog and messages.

#include <QObject>

class ConsoleSession;
class LogView;
class QMenu;
class QWidget;

class CaptureMenu : public QObject {
    Q_OBJECT
public:
    CaptureMenu(LogView &view, ConsoleSession &session, QWidget *dialogParent);

private:
    void addItem(QMenu *menu);
    void toggleCapture(bool on);
    void tell(const QString &title, const QString &message);

    ConsoleSession &m_session;
    QWidget *m_dialogParent;
};
