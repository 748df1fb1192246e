// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The devices view: a window with one row per device (DeviceTableModel),
// sortable by every column, a quick filter over every column's text, the
// table saved as CSV, the charts of the devices chosen (of all while none
// is), and each device's commands in its context menu.

#include <QWidget>

class DeviceCharts;
class DeviceRows;
class PinnedColumns;
class QCheckBox;
class QPushButton;
class DeviceCommands;
class DeviceStatistics;
class DeviceTableModel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class TServerSocket;

class DevicesView : public QWidget {
    Q_OBJECT
public:
    DevicesView(DeviceStatistics &statistics, DeviceCommands &commands, const TServerSocket &server,
                QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }
    QLineEdit *filter() const { return m_filter; }
    DeviceCharts *charts() const { return m_charts; }
    DeviceTableModel *model() const { return m_model; }
    // The table as CSV as it is shown: its rows filtered and in their order.
    QString shownCsv() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Another font (docked or in a window of its own) or language: the
    // columns sized for it.
    void changeEvent(QEvent *event) override;

private:
    void setTexts();
    void sizeColumns();
    void showMenu(const QPoint &where);
    void chartSelected();
    void saveCsv();

    DeviceStatistics &m_statistics;
    DeviceCommands &m_commands;
    const TServerSocket &m_server;
    DeviceTableModel *m_model;
    DeviceRows *m_sorted;
    QLineEdit *m_filter;
    QCheckBox *m_wholeAddress;
    QPushButton *m_save = nullptr;
    PinnedColumns *m_pinned = nullptr;
    QTableView *m_table;
    DeviceCharts *m_charts;
    QTimer *m_chartTimer;
};
