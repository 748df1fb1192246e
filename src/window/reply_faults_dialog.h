// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Reply Faults..." in Protocol View's context menu: a small dialog that
// sets the faults the console's framed sends make (in the fault command's
// words, "delay 3000 next 5"), removes the one selected or clears them all.
// The window's title says so while any is set (WindowTitle).

#include <QDialog>

#include <functional>

class ConsoleSession;
class LogView;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

class ReplyFaultsDialog : public QDialog {
    Q_OBJECT
public:
    ReplyFaultsDialog(ConsoleSession &session, QWidget *parent = nullptr);

    // Adds the item to the view's menu; one dialog at a time, kept while
    // open. Returns what adds the same item to another menu.
    static std::function<void(QMenu *)> addMenuItem(LogView &view, ConsoleSession &session, QWidget *dialogParent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setTexts();
    void checkTyped();
    void setTyped();
    void showFaults();
    void removeSelected();

    ConsoleSession &m_session;
    QLineEdit *m_fault;
    QLabel *m_problem;
    QPushButton *m_set;
    QLabel *m_listCaption;
    QListWidget *m_faults;
    QPushButton *m_remove;
    QPushButton *m_clear;
};
