// SPDX-License-Identifier: GPL-3.0-or-later
#include "pinned_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>

PinnedColumns::PinnedColumns(QTableView &table, int pinnedRole)
    : QObject(&table), m_table(table), m_pinned(new QTableView(&table)), m_pinnedRole(pinnedRole)
{
    m_pinned->setObjectName(QStringLiteral("pinnedColumns"));
    m_pinned->setModel(table.model());
    m_pinned->setSelectionModel(table.selectionModel());
    m_pinned->setFocusPolicy(Qt::NoFocus);
    m_pinned->verticalHeader()->hide();
    m_pinned->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pinned->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pinned->setSelectionBehavior(table.selectionBehavior());
    m_pinned->setEditTriggers(table.editTriggers());
    // The table's menu, for the row under the pointer.
    m_pinned->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pinned, &QWidget::customContextMenuRequested, &table, [this](const QPoint &where) {
        emit m_table.customContextMenuRequested(
            m_table.viewport()->mapFromGlobal(m_pinned->viewport()->mapToGlobal(where)));
    });
    // Its header shows the table's sort; enabling sorting with another
    // indicator would sort the shared rows by it.
    m_pinned->horizontalHeader()->setSortIndicator(table.horizontalHeader()->sortIndicatorSection(),
                                                   table.horizontalHeader()->sortIndicatorOrder());
    m_pinned->setSortingEnabled(table.isSortingEnabled());
    m_pinned->setShowGrid(table.showGrid());
    m_pinned->setGridStyle(table.gridStyle());
    m_pinned->setAlternatingRowColors(table.alternatingRowColors());
    m_pinned->horizontalHeader()->setSectionsClickable(true);
    m_pinned->setFrameShape(QFrame::NoFrame);
    m_pinned->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // One vertical position, one sort, one width for both.
    connect(m_pinned->verticalScrollBar(), &QScrollBar::valueChanged, table.verticalScrollBar(), &QScrollBar::setValue);
    connect(table.verticalScrollBar(), &QScrollBar::valueChanged, m_pinned->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_pinned->horizontalHeader(), &QHeaderView::sortIndicatorChanged, &table,
            [this](int column, Qt::SortOrder order) {
                if (m_table.horizontalHeader()->sortIndicatorSection() != column
                    || m_table.horizontalHeader()->sortIndicatorOrder() != order)
                    m_table.sortByColumn(column, order);
            });
    connect(table.horizontalHeader(), &QHeaderView::sortIndicatorChanged, m_pinned,
            [this](int column, Qt::SortOrder order) {
                m_pinned->horizontalHeader()->blockSignals(true);
                m_pinned->horizontalHeader()->setSortIndicator(column, order);
                m_pinned->horizontalHeader()->blockSignals(false);
            });
    // The operator widens a pinned column on its own heading; the area
    // the table leaves for them follows.
    connect(m_pinned->horizontalHeader(), &QHeaderView::sectionResized, this, &PinnedColumns::place);
    table.viewport()->installEventFilter(this);
    table.installEventFilter(this);
    table.horizontalHeader()->installEventFilter(this);
    update();
}

void PinnedColumns::update()
{
    QAbstractItemModel *model = m_table.model();
    m_pinnedCount = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        const bool pinned = model->headerData(column, Qt::Horizontal, m_pinnedRole).toBool();
        m_pinned->setColumnHidden(column, !pinned);
        if (!pinned) {
            m_table.setColumnHidden(column, false);
            continue;
        }
        // The table keeps the width it was given for the column while the
        // column is hidden, but reports it only while shown.
        m_table.setColumnHidden(column, false);
        m_pinned->setColumnWidth(column, m_table.columnWidth(column));
        m_table.setColumnHidden(column, true);
        QHeaderView *pinnedHeader = m_pinned->horizontalHeader();
        pinnedHeader->moveSection(pinnedHeader->visualIndex(column), m_pinnedCount);
        ++m_pinnedCount;
    }
    // Rows as high as the table's, even where that is below what the
    // heading would take for its own font, which would raise them.
    QHeaderView *pinnedRows = m_pinned->verticalHeader();
    const int rowHeight = m_table.verticalHeader()->defaultSectionSize();
    pinnedRows->setMinimumSectionSize(std::min(rowHeight, pinnedRows->minimumSectionSize()));
    pinnedRows->setDefaultSectionSize(rowHeight);
    m_pinned->setVisible(m_pinnedCount > 0);
    m_table.verticalHeader()->setVisible(m_pinnedCount > 0);
    place();
}

void PinnedColumns::place()
{
    if (m_placing)
        return;
    m_placing = true;
    int width = 0;
    for (int column = 0; column < m_pinned->model()->columnCount(); ++column)
        if (!m_pinned->isColumnHidden(column))
            width += m_pinned->columnWidth(column);
    // One heading height for both, whichever needs more.
    QHeaderView *heading = m_table.horizontalHeader();
    QHeaderView *pinnedHeading = m_pinned->horizontalHeader();
    const int headingHeight = std::max(heading->sizeHint().height(), pinnedHeading->sizeHint().height());
    pinnedHeading->setFixedHeight(headingHeight);
    heading->setMinimumHeight(headingHeight);
    // The table lays its scrolling area out right of its row heading:
    // made as wide as the pinned columns, the heading is the room they
    // stand in. The table redoes its layout when the heading says its
    // geometry changed.
    QHeaderView *rows = m_table.verticalHeader();
    if (rows->width() != width || rows->minimumWidth() != width) {
        rows->setFixedWidth(width);
        emit rows->geometriesChanged();
    }
    const QRect area = m_table.viewport()->geometry();
    m_pinned->setGeometry(area.left() - width, heading->geometry().top(), width,
                          area.bottom() + 1 - heading->geometry().top());
    m_pinned->raise();
    m_placing = false;
}

bool PinnedColumns::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        place();
    return QObject::eventFilter(watched, event);
}

TableWithPinnedColumns::TableWithPinnedColumns(int pinnedRole, QWidget *parent)
    : QTableView(parent), m_pinnedRole(pinnedRole)
{
}

bool TableWithPinnedColumns::isPinned(int column) const
{
    return model() && model()->headerData(column, Qt::Horizontal, m_pinnedRole).toBool();
}

void TableWithPinnedColumns::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const bool pinned = index.isValid() && isPinned(index.column());
    if (!pinned) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // The table hides the pinned columns; the row is brought into sight by
    // the cell of it at the table's left edge, and the table stays where it
    // is sideways.
    const int leftColumn = columnAt(0);
    if (leftColumn < 0)
        return;
    const int across = horizontalScrollBar()->value();
    QTableView::scrollTo(index.sibling(index.row(), leftColumn), hint);
    horizontalScrollBar()->setValue(across);
}

QModelIndex TableWithPinnedColumns::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The table moves no cursor from a cell it hides; from a pinned one
    // (an address clicked) the keys go on as from the row's cell beside it.
    const QModelIndex current = currentIndex();
    const int beside = columnAt(0);
    if (current.isValid() && isColumnHidden(current.column()) && isPinned(current.column()) && beside >= 0)
        selectionModel()->setCurrentIndex(current.sibling(current.row(), beside), QItemSelectionModel::NoUpdate);
    return QTableView::moveCursor(action, modifiers);
}

void TableWithPinnedColumns::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0)
        startWithWholeColumn();
}

void TableWithPinnedColumns::updateGeometries()
{
    QTableView::updateGeometries();
    startWithWholeColumn();
}

void TableWithPinnedColumns::startWithWholeColumn()
{
    // Only the last step is aligned otherwise: every other one already
    // starts at a column.
    const QScrollBar *sideways = horizontalScrollBar();
    if (horizontalScrollMode() != ScrollPerItem || sideways->maximum() == 0 || sideways->value() != sideways->maximum())
        return;
    const int before = horizontalHeader()->offset();
    horizontalHeader()->setOffsetToSectionPosition(sideways->value());
    if (horizontalHeader()->offset() != before)
        viewport()->update();
}
