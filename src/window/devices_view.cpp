// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices_view.h"

#include "device_charts.h"
#include "device_commands.h"
#include "device_statistics.h"
#include "device_table_model.h"
#include "line_time.h"
#include "pinned_columns.h"
#include "recording_menu_item.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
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
#include <cmath>
#include <limits>
#include <set>

namespace {
// The charts redraw this often while the view is open; the table refreshes
// on its own model's timer.
constexpr int chartIntervalMs = 1000;

// The sort values that stand for an empty cell: an infinite double or the largest int. Both types
// are checked because the columns sort on different ones.
bool noValue(const QVariant &value)
{
    return (value.typeId() == QMetaType::Double && std::isinf(value.toDouble()))
        || (value.typeId() == QMetaType::Int && value.toInt() == std::numeric_limits<int>::max());
}
}  // namespace

// Rows sorted with the cells that hold nothing (no latency yet, no
// position) last whichever way; kept by the filter's text in any column,
// or by the whole address; a device that has left greyed.
class DeviceRows : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The two members are set first, because changing the base class's pattern can already run
    // filterAcceptsRow, which reads them. In whole-address mode the pattern is emptied, so that
    // blank input falls through to the base class and keeps every row. The explicit invalidation
    // is needed because the base class knows nothing of m_text or the mode.
    void setFilter(const QString &text, bool wholeAddress)
    {
        m_wholeAddress = wholeAddress;
        m_text = text.trimmed();
        setFilterFixedString(wholeAddress ? QString() : text);
        invalidateFilter();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ForegroundRole || role == Qt::FontRole) {
            // Asked of the base class with another role, so this override is not entered again for
            // the same question.
            const bool present = QSortFilterProxyModel::data(index, DeviceTableModel::PresentRole).toBool();
            if (present)
                return {};
            if (role == Qt::ForegroundRole)
                return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
            // Only the italic is set on this font, so the delegate fills in family and size from
            // the table's own font.
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    // Qt sorts descending by using the same comparison the other way round, so an empty cell has
    // to count as largest when ascending and smallest when descending. Ascending, 12 against an
    // empty cell gives false == false, so 12 is less and comes first. Descending, the same pair
    // gives false == true, so the empty cell is the lesser one and ends up last. Two empty cells
    // are equal, which keeps the ordering consistent.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const QVariant a = left.data(sortRole());
        const QVariant b = right.data(sortRole());
        if (noValue(a) || noValue(b)) {
            if (noValue(a) == noValue(b))
                return false;
            // Nothing sorts after every value, ascending or descending.
            return noValue(a) == (sortOrder() == Qt::DescendingOrder);
        }
        return QSortFilterProxyModel::lessThan(left, right);
    }

    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (!m_wholeAddress || m_text.isEmpty())
            return QSortFilterProxyModel::filterAcceptsRow(row, parent);
        return sourceModel()->index(row, DeviceTableModel::Address, parent).data().toString() == m_text;
    }

private:
    QString m_text;
    bool m_wholeAddress = false;
};

DevicesView::DevicesView(DeviceStatistics &statistics, DeviceCommands &commands, const TServerSocket &server,
                         QWidget *parent)
    : QWidget(parent),
      m_statistics(statistics),
      m_commands(commands),
      m_server(server),
      m_model(new DeviceTableModel(statistics, this)),
      m_sorted(new DeviceRows(this)),
      m_filter(new QLineEdit(this)),
      m_wholeAddress(new QCheckBox(this)),
      m_table(new TableWithPinnedColumns(DeviceTableModel::PinnedRole, this)),
      m_charts(new DeviceCharts(statistics, this)),
      m_chartTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("DevicesView"));

    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(DeviceTableModel::SortRole);
    // A key column of -1 makes the base class look for the text in every column.
    m_sorted->setFilterKeyColumn(-1);
    m_sorted->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setClearButtonEnabled(true);
    m_wholeAddress->setObjectName(QStringLiteral("wholeAddress"));
    // Text and checkbox share one slot, since each change needs both values to decide the filter.
    const auto filterRows = [this] { m_sorted->setFilter(m_filter->text(), m_wholeAddress->isChecked()); };
    connect(m_filter, &QLineEdit::textChanged, this, filterRows);
    connect(m_wholeAddress, &QCheckBox::toggled, this, filterRows);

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
    // A fixed height taken from the font spares the view asking each row for its size.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Needs the model for the headings, and comes before the pinned columns are made so that they
    // start from the final widths.
    sizeColumns();
    m_pinned = new PinnedColumns(*m_table, DeviceTableModel::PinnedRole);
    connect(m_table, &QWidget::customContextMenuRequested, this, &DevicesView::showMenu);
    // Connected after setModel, which gives the table a new selection model; a connection to an
    // earlier one would hear nothing of this table's selection.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DevicesView::chartSelected);

    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("saveCsv"));
    connect(m_save, &QPushButton::clicked, this, &DevicesView::saveCsv);
    auto *top = new QHBoxLayout;
    top->addWidget(m_filter, 1);
    top->addWidget(m_wholeAddress);
    top->addWidget(m_save);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_table);
    split->addWidget(m_charts);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    // Comes after the save button is made, as setTexts writes to it. The timer below is only
    // prepared here; showEvent starts it.
    setTexts();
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
        // Seven digits serve as the sample for columns without a case of their own.
        QString widest = QStringLiteral("0000000");
        switch (column) {
        case DeviceTableModel::Address: widest = QStringLiteral("255.255.255.255"); break;
        case DeviceTableModel::Connected: widest = m_model->longestConnectedText(time); break;
        case DeviceTableModel::LastSeen: widest = time; break;
        default: break;
        }
        const QString heading = m_model->headerData(column, Qt::Horizontal).toString();
        // The larger need wins: a heading of 60 pixels and a sample of 90 give max(88, 102), so
        // 102. The heading gets the wider margin.
        m_table->setColumnWidth(
            column, std::max(headings.horizontalAdvance(heading) + 28, cells.horizontalAdvance(widest) + 12));
    }
}

void DevicesView::setTexts()
{
    setWindowTitle(tr("Devices"));
    m_filter->setPlaceholderText(tr("Filter: an address, a device ID, any text of a row"));
    m_wholeAddress->setText(tr("Whole address"));
    m_wholeAddress->setToolTip(tr("Keep only the row whose address is the one typed, not every address that has it"));
    m_save->setText(tr("Save as CSV..."));
}

void DevicesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The chart timer stands still while the view is hidden, so table and charts are brought up to
    // date at once instead of showing old figures until the next tick.
    m_model->refresh();
    m_charts->refresh();
    m_chartTimer->start();
}

void DevicesView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // setTexts writes to the save button, which the constructor makes late, hence the check before
    // using it.
    if (event->type() == QEvent::LanguageChange && m_save)
        setTexts();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
        // Headings change width with the language and cells with the font, so the columns are
        // measured again first and the pinned columns then follow the new widths.
        sizeColumns();
        if (m_pinned)
            m_pinned->update();
    }
}

void DevicesView::hideEvent(QHideEvent *event)
{
    m_chartTimer->stop();
    QWidget::hideEvent(event);
}

// The rows chosen, as statistics rows; none chosen: the charts of all.
void DevicesView::chartSelected()
{
    // The set puts the rows in statistics order whatever the table's sorting: shown rows that map
    // to 7, 2 and 5 become 2, 5, 7. The chart titles therefore name the same addresses first
    // however the table is sorted.
    std::set<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.insert(m_sorted->mapToSource(index).row());
    m_charts->showDevices(std::vector<int>(rows.begin(), rows.end()));
}

void DevicesView::showMenu(const QPoint &where)
{
    // By the row alone: the pinned columns' view asks for points left of
    // the table's scrolling area.
    const int shownRow = m_table->rowAt(where.y());
    // rowAt gives -1 below the last row, where there is no device to offer commands for.
    if (shownRow < 0)
        return;
    // The proxy's row changes with sorting and filtering; the source row is the one the statistics
    // are indexed by.
    const int row = m_sorted->mapToSource(m_sorted->index(shownRow, 0)).row();
    const QString address = m_statistics.device(row).address;
    QMenu menu(this);
    const TServerSocket *server = &m_server;
    // The finder holds the address, not a row or position, and searches the server anew at each
    // call: once while the menu is built, and again when a command that needs the device is
    // chosen.
    m_commands.addItems(&menu, address, [server, address] { return pickDevice(*server, address); });
    // The point is in the viewport's coordinates, so the viewport maps it. exec() returns once the
    // menu closes, which is why the menu can live on the stack.
    menu.exec(m_table->viewport()->mapToGlobal(where));
}

// Walks the proxy, so the file has the rows the filter keeps, in the order shown: if source rows 4
// and 1 are shown in that order, row 4 is written first.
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
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // Only the file name is searched for a dot: data.d/table becomes data.d/table.csv, while
    // table.txt stays as typed.
    if (!QFileInfo(path).fileName().contains(u'.'))
        path += QStringLiteral(".csv");
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failure
    // before that leaves an existing file as it was.
    QSaveFile file(path);
    const QByteArray csv = shownCsv().toUtf8();
    // The steps run in order and stop at the first failure; a short write counts as one, so an
    // incomplete table is not committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        showWarningBox(this, tr("Save failed"),
                       tr("The table could not be saved to %1: %2").arg(path, file.errorString()));
}
