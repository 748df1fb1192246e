// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The columns a table's model marks as pinned (DeviceTableModel::PinnedRole
// on the heading: a row's key) stay in sight while the table scrolls
// sideways: they are moved to the front, and a second view of them alone
// lies over the table's left edge, scrolled, sized, sorted and selected
// with it.

#include <QTableView>

class PinnedColumns : public QObject {
    Q_OBJECT
public:
    // `pinnedRole` is the heading role that marks a pinned column.
    PinnedColumns(QTableView &table, int pinnedRole);

    // The view over the table's left edge.
    QTableView *pinnedView() const { return m_pinned; }
    // Takes the model's columns as they are now (after the model changed
    // its columns).
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QTableView &m_table;
    QTableView *m_pinned;
    int m_pinnedRole;
    int m_pinnedCount = 0;
};

// A table with pinned columns: going to a cell of one (a click on the
// pinned view over the left edge, Home) moves the table up or down only,
// never back to its left end, since those columns are in sight wherever
// it is scrolled.
class TableWithPinnedColumns : public QTableView {
    Q_OBJECT
public:
    // `pinnedRole` as PinnedColumns takes it.
    explicit TableWithPinnedColumns(int pinnedRole, QWidget *parent = nullptr);

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

private:
    int m_pinnedRole;
};
