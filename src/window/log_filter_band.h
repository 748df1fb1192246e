// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The band a filtered log view shows at its top right while the filter is
// on: what it shows ("Filtered: 127.0.0.1"), that the view is read-only
// meanwhile, how far the filter has come on a long log, and "Show All".

#include <QFrame>

class QLabel;
class QToolButton;

class LogFilterBand : public QFrame {
    Q_OBJECT
public:
    explicit LogFilterBand(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

signals:
    void showAll();

protected:
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_label;
    QToolButton *m_showAll;
};
