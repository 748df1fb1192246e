// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The columns a table's model marks as pinned (DeviceTableModel::PinnedRole
// on the heading: a row's key) stay in sight while the table scrolls
// sideways. A second view of them alone stands left of the table's
// scrolling area, where the table's own row heading would be: the table
// hides them and makes its row heading exactly as wide as they are, so its
// scrolling area starts where they end and nothing scrolls under them. The
// two views share rows, selection, sort and vertical position.

#include <QTableView>

class PinnedColumns : public QObject {
    Q_OBJECT
public:
    // `pinnedRole` is the heading role that marks a pinned column.
    PinnedColumns(QTableView &table, int pinnedRole);

    // The view of the pinned columns, left of the table's scrolling area.
    QTableView *pinnedView() const { return m_pinned; }
    // Takes the model's columns as they are now (after the model changed
    // its columns, or the table set their widths again).
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QTableView &m_table;
    QTableView *m_pinned;
    int m_pinnedRole;
    int m_pinnedCount = 0;
    bool m_placing = false;
};

// A table with pinned columns: going to a cell of one (a click on the
// pinned view) moves the table up or down only, never back to its left
// end, since those columns are in sight wherever it is scrolled; and the
// column beside them is always a whole one.
class TableWithPinnedColumns : public QTableView {
    Q_OBJECT
public:
    // `pinnedRole` as PinnedColumns takes it.
    explicit TableWithPinnedColumns(int pinnedRole, QWidget *parent = nullptr);

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    bool isPinned(int column) const;
    // Scrolled column by column to the right end, a column starts at the
    // pinned columns' edge as everywhere else, rather than the last one
    // ending at the right edge and a sliver of another beside them.
    void startWithWholeColumn();

    int m_pinnedRole;
};
