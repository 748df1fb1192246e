// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Protocol View's "Record Capture..." check item: the session's device
// traffic recorded to a pcap file (".pcap" added to a name typed without
// an extension), with the session's messages.

#include <QObject>

class ConsoleSession;
class LogView;
class QMenu;
class RecordingMenuItem;
class QWidget;

class CaptureMenu : public QObject {
    Q_OBJECT
public:
    CaptureMenu(LogView &view, ConsoleSession &session, QWidget *dialogParent);
    // The check item, for another menu (the window's File menu).
    void addItem(QMenu *menu);

private:
    RecordingMenuItem *m_item;
};
