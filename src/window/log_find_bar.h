// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small bar Ctrl+F lays over the bottom of a log view: the query, how
// the search is going ("Searching… 42 %", "3 of 127", "No matches"), and
// buttons for the previous and next match. Enter and F3 go to the next
// match, Shift with either to the previous one, Esc closes the bar. It only
// says what the operator typed and pressed; the view searches.

#include <QFrame>

class QLabel;
class QLineEdit;
class QToolButton;

class LogFindBar : public QFrame {
    Q_OBJECT
public:
    explicit LogFindBar(QWidget *parent = nullptr);

    QString query() const;
    void setStatus(const QString &text);
    QString status() const;
    // Shows the bar, the query selected for typing over.
    void open();

signals:
    void queryChanged(const QString &query);
    void next();
    void previous();
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setTexts();

    QLineEdit *m_query;
    QLabel *m_status;
    QToolButton *m_previous;
    QToolButton *m_next;
    QToolButton *m_close;
};
