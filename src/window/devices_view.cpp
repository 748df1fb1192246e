// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices_view.h"

#include "device_charts.h"
#include "device_commands.h"
#include "device_statistics.h"
#include "device_table_model.h"
#include "line_time.h"
#include "recording_menu_item.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {
// The charts redraw this often while the view is open; the table refreshes
// on its own model's timer.
constexpr int chartIntervalMs = 1000;
}  // namespace

DevicesView::DevicesView(DeviceStatistics &statistics, DeviceCommands &commands, const TServerSocket &server,
                         QWidget *parent)
    : QWidget(parent),
      m_statistics(statistics),
      m_commands(commands),
      m_server(server),
      m_model(new DeviceTableModel(statistics, this)),
      m_sorted(new QSortFilterProxyModel(this)),
      m_filter(new QLineEdit(this)),
      m_table(new QTableView(this)),
      m_charts(new DeviceCharts(statistics, this)),
      m_chartTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("DevicesView"));
    setWindowTitle(tr("Devices"));

    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(DeviceTableModel::SortRole);
    m_sorted->setFilterKeyColumn(-1);
    m_sorted->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setPlaceholderText(tr("Filter: an address, a device ID, any text of a row"));
    m_filter->setClearButtonEnabled(true);
    connect(m_filter, &QLineEdit::textChanged, m_sorted, &QSortFilterProxyModel::setFilterFixedString);

    m_table->setObjectName(QStringLiteral("devices"));
    m_table->setModel(m_sorted);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(DeviceTableModel::Address, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->verticalHeader()->hide();
    // Rows of one line each: ten thousand of them lay out at once.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sizeColumns();
    connect(m_table, &QWidget::customContextMenuRequested, this, &DevicesView::showMenu);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DevicesView::chartSelected);

    auto *save = new QPushButton(tr("Save as CSV..."), this);
    save->setObjectName(QStringLiteral("saveCsv"));
    connect(save, &QPushButton::clicked, this, &DevicesView::saveCsv);
    auto *top = new QHBoxLayout;
    top->addWidget(m_filter, 1);
    top->addWidget(save);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_table);
    split->addWidget(m_charts);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    m_chartTimer->setInterval(chartIntervalMs);
    connect(m_chartTimer, &QTimer::timeout, m_charts, &DeviceCharts::refresh);
}

// Each column as wide as its heading or the widest text it can hold,
// worked out from examples rather than from the rows: ten thousand rows
// would take a while to measure.
void DevicesView::sizeColumns()
{
    const QFontMetrics cells = m_table->fontMetrics();
    const QFontMetrics headings = m_table->horizontalHeader()->fontMetrics();
    const QString time = lineTime(QDateTime::currentMSecsSinceEpoch());
    for (int column = 0; column < DeviceTableModel::ColumnCount; ++column) {
        QString widest = QStringLiteral("0000000");
        switch (column) {
        case DeviceTableModel::Address: widest = QStringLiteral("255.255.255.255"); break;
        case DeviceTableModel::Connected: widest = m_model->longestConnectedText(time); break;
        case DeviceTableModel::LastSeen: widest = time; break;
        default: break;
        }
        const QString heading = m_model->headerData(column, Qt::Horizontal).toString();
        m_table->setColumnWidth(
            column, std::max(headings.horizontalAdvance(heading) + 28, cells.horizontalAdvance(widest) + 12));
    }
}

void DevicesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->refresh();
    m_charts->refresh();
    m_chartTimer->start();
}

void DevicesView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange)
        sizeColumns();
}

void DevicesView::hideEvent(QHideEvent *event)
{
    m_chartTimer->stop();
    QWidget::hideEvent(event);
}

// The rows chosen, as statistics rows; none chosen: the charts of all.
void DevicesView::chartSelected()
{
    std::set<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.insert(m_sorted->mapToSource(index).row());
    m_charts->showDevices(std::vector<int>(rows.begin(), rows.end()));
}

void DevicesView::showMenu(const QPoint &where)
{
    const QModelIndex index = m_table->indexAt(where);
    if (!index.isValid())
        return;
    const int row = m_sorted->mapToSource(index).row();
    const QString address = m_statistics.device(row).address;
    QMenu menu(this);
    const TServerSocket *server = &m_server;
    m_commands.addItems(&menu, address, [server, address] { return pickDevice(*server, address); });
    menu.exec(m_table->viewport()->mapToGlobal(where));
}

QString DevicesView::shownCsv() const
{
    std::vector<int> rows;
    rows.reserve(std::size_t(m_sorted->rowCount()));
    for (int row = 0; row < m_sorted->rowCount(); ++row)
        rows.push_back(m_sorted->mapToSource(m_sorted->index(row, 0)).row());
    return m_model->toCsv(rows);
}

void DevicesView::saveCsv()
{
    QString path = QFileDialog::getSaveFileName(this, tr("Save as CSV"), QString(),
                                                tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).fileName().contains(u'.'))
        path += QStringLiteral(".csv");
    QSaveFile file(path);
    const QByteArray csv = shownCsv().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        showWarningBox(this, tr("Save failed"),
                       tr("The table could not be saved to %1: %2").arg(path, file.errorString()));
}
