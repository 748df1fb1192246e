// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A log view's context menu items for files (Save As, Save As with Times,
// Record to File, and Save Shown Lines for a filtered view), with their
// dialogs and messages.

#include "log_recorder.h"

#include <QObject>

class ConsoleLog;
class LogView;
class QMenu;
class QWidget;
class RecordingMenuItem;

class LogFileMenu : public QObject {
    Q_OBJECT
public:
    LogFileMenu(LogView &view, QWidget *dialogParent);

    // Its items, for another menu too (the window's File menu).
    void addItems(QMenu *menu);

private:
    // The whole log, or only the lines the view shows (Save Shown Lines).
    void saveAs(bool withTimes, bool shownOnly = false);

    LogView &m_view;
    QWidget *m_dialogParent;
    LogRecorder m_recorder;
    RecordingMenuItem *m_record;
};
