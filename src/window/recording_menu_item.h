// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A check item of a log view's menu that records to a file until it is
// unchecked: checking it asks for the file and starts the recording; a
// recording that cannot start, or stops on its own, is told in a box.
// Record to File and Record Capture are two of these, each with its own
// texts.

#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

// A warning box with the message as plain text and an OK button.
void showWarningBox(QWidget *parent, const QString &title, const QString &message);

class RecordingMenuItem : public QObject {
    Q_OBJECT
public:
    using Message = std::function<QString(const QString &path, const QString &reason)>;
    struct Texts {
        QString item;  // "Record Capture..."; the file dialog's title is this without the dots
        QString fileFilter;
        QString defaultSuffix;  // added to a file name typed without one; empty: nothing is added
        bool confirmOverwrite = true;
        QString cannotStartTitle;
        Message cannotStart;
        QString stoppedTitle;
        Message stopped;
    };
    // What is recorded; start gives the reason when it cannot.
    struct Recording {
        std::function<bool(const QString &path, QString *error)> start;
        std::function<void()> stop;
        std::function<bool()> isRecording;
        std::function<QString()> path;
    };

    // Its boxes and the file dialog open over `dialogParent`; `owner` keeps it.
    RecordingMenuItem(Texts texts, Recording recording, QWidget *dialogParent, QObject *owner);

    // The item, checked while the recording runs.
    void addTo(QMenu *menu);
    // Tells in a box that the recording stopped on its own, and why.
    void stoppedOnItsOwn(const QString &reason);

private:
    void toggle(bool on);

    Texts m_texts;
    Recording m_recording;
    QWidget *m_dialogParent;
};
