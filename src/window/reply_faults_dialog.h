#pragma once
// "Reply Faults..." in Protocol View's context menu: a small dialog that
// sets the faults the console's framed sends make (in the fault command's
// words, "delay 3000 next 5"), removes the one selected or clears them all;
// and the window's title, which says so while any is set.

#include <QDialog>

class ConsoleSession;
class LogView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class ReplyFaultsDialog : public QDialog {
    Q_OBJECT
public:
    ReplyFaultsDialog(ConsoleSession &session, QWidget *parent = nullptr);

    // Adds the item to the view's menu; one dialog at a time, kept while open.
    static void addMenuItem(LogView &view, ConsoleSession &session, QWidget *dialogParent);
    // The window's title as it is now, with "[reply faults set: N]" after it
    // while the session has any.
    static void showInTitle(QWidget &window, ConsoleSession &session);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkTyped();
    void setTyped();
    void showFaults();
    void removeSelected();

    ConsoleSession &m_session;
    QLineEdit *m_fault;
    QLabel *m_problem;
    QPushButton *m_set;
    QListWidget *m_faults;
    QPushButton *m_remove;
    QPushButton *m_clear;
};
