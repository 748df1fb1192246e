// SPDX-License-Identifier: GPL-3.0-or-later
#include "pinned_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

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
    m_pinned->horizontalHeader()->setSectionsClickable(true);
    m_pinned->setFrameShape(QFrame::NoFrame);
    m_pinned->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pinned->verticalHeader()->setDefaultSectionSize(table.verticalHeader()->defaultSectionSize());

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
    connect(table.horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!m_pinned->isColumnHidden(column)) {
            m_pinned->setColumnWidth(column, size);
            place();
        }
    });
    table.viewport()->installEventFilter(this);
    table.installEventFilter(this);
    update();
}

void PinnedColumns::update()
{
    QAbstractItemModel *model = m_table.model();
    QHeaderView *header = m_table.horizontalHeader();
    m_pinnedCount = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        const bool pinned = model->headerData(column, Qt::Horizontal, m_pinnedRole).toBool();
        m_pinned->setColumnHidden(column, !pinned);
        if (!pinned)
            continue;
        header->moveSection(header->visualIndex(column), m_pinnedCount);
        m_pinned->horizontalHeader()->moveSection(m_pinned->horizontalHeader()->visualIndex(column), m_pinnedCount);
        m_pinned->setColumnWidth(column, m_table.columnWidth(column));
        ++m_pinnedCount;
    }
    m_pinned->setVisible(m_pinnedCount > 0);
    place();
}

void PinnedColumns::place()
{
    int width = 0;
    for (int visual = 0; visual < m_pinnedCount; ++visual)
        width += m_table.columnWidth(m_table.horizontalHeader()->logicalIndex(visual));
    const int frame = m_table.frameWidth();
    m_pinned->setGeometry(frame, frame, width, m_table.viewport()->height() + m_table.horizontalHeader()->height());
    m_pinned->raise();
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

void TableWithPinnedColumns::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const bool pinned = index.isValid() && model()
                     && model()->headerData(index.column(), Qt::Horizontal, m_pinnedRole).toBool();
    const int across = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (pinned)
        horizontalScrollBar()->setValue(across);
}
