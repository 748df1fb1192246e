// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_table_model.h"

#include "device_statistics.h"
#include "ipv4_text.h"
#include "line_time.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {
// Two decimals below 10 ms and one from there on: 3.456 shows as 3.46, 12.34 as 12.3. A histogram
// with no latency yet gives an empty cell, not a zero that would read as a measurement.
QString latencyText(std::optional<double> ms)
{
    return ms ? QString::number(*ms, 'f', *ms < 10 ? 2 : 1) : QString();
}

// A device with no latency yet sorts as infinity, so in ascending order it comes after every
// measured one instead of passing for the fastest.
QVariant latencyValue(std::optional<double> ms)
{
    return ms ? QVariant(*ms) : QVariant(std::numeric_limits<double>::infinity());
}

// Zero stands for "never" in the statistics, so it shows as nothing rather than as a time of day.
QString timeText(qint64 ms)
{
    return ms ? lineTime(ms) : QString();
}

// Addresses sort by their bytes, so 127.0.0.9 comes before 127.0.0.10 and
// 127.0.0.100 after both: each byte as three digits.
QString addressOrder(const QString &address)
{
    const std::optional<IPv4Address> bytes = parseDottedDecimal(address);
    if (!bytes)
        return address;
    QString order;
    for (const std::uint8_t byte : *bytes)
        order += QStringLiteral("%1.").arg(byte, 3, 10, QLatin1Char('0'));
    return order;
}

// The IDs kept, and a mark when the device reported more.
QString deviceIdsText(const DeviceStatistics::Device &device)
{
    QString text = device.deviceIds().join(QStringLiteral(", "));
    if (device.moreDeviceIds)
        text += QStringLiteral(", \u2026");
    return text;
}

// The figure a latency column shows.
std::optional<double> latencyFigure(const LatencyHistogram &histogram, int step)
{
    // The step is the column's distance from the first of its group, so LatencyP99 - LatencyMin
    // gives 2, the 99th percentile. This holds only while the enum keeps each group in the order
    // min, median, p99, max.
    switch (step) {
    case 0: return histogram.minMs();
    case 1: return histogram.percentileMs(0.5);
    case 2: return histogram.percentileMs(0.99);
    default: return histogram.maxMs();
    }
}

// A CSV field, quoted when it must be.
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    // Quotes inside the field are doubled, so a"b is written as "a""b". The replacement works on a
    // copy because replace() changes the string it is called on.
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}
}  // namespace

DeviceTableModel::DeviceTableModel(DeviceStatistics &statistics, QObject *parent)
    : QAbstractTableModel(parent), m_statistics(statistics)
{
    m_refresh.setInterval(refreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, &DeviceTableModel::refresh);
    m_refresh.start();
    // Rows the statistics already hold appear at once instead of after the first timer interval.
    refresh();
}

void DeviceTableModel::refresh()
{
    // Taking the list also empties it, so a second reader of takeChangedRows would keep those
    // changes from this table.
    std::vector<int> changed = m_statistics.takeChangedRows();
    const int rows = m_statistics.count();
    // Rows are only ever added here, at the end: a new device that takes over a forgotten one's
    // row arrives as a changed row. m_rows is what rowCount() answers, so it may change only
    // between the begin and end calls. The insertion also has to precede the signals below, since
    // index() gives an invalid index for a row beyond m_rows.
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    // Rows that changed, as runs of neighbours: one signal a run.
    std::ranges::sort(changed);
    // Each row is in the list once, so after sorting, neighbours differ by exactly one: 2, 3, 4, 7
    // gives one signal for rows 2 to 4 and one for row 7.
    for (std::size_t start = 0; start < changed.size();) {
        std::size_t end = start;
        while (end + 1 < changed.size() && changed[end + 1] == changed[end] + 1)
            ++end;
        emit dataChanged(index(changed[start], 0), index(changed[end], ColumnCount - 1));
        start = end + 1;
    }
    // Positions move when an earlier device leaves, whichever row that is.
    if (m_rows > 0)
        emit dataChanged(index(0, Position), index(m_rows - 1, Position));
}

int DeviceTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : m_rows;
}

int DeviceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceTableModel::data(const QModelIndex &index, int role) const
{
    // The bound is m_rows, not the statistics' count, which may already include devices the view
    // has not been told about.
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == SortRole)
        return sortValue(index.row(), index.column());
    if (role == PresentRole)
        return m_statistics.device(index.row()).connected();
    if (role == Qt::TextAlignmentRole && index.column() != Address && index.column() != DeviceIds)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant DeviceTableModel::text(int row, int column) const
{
    // Cells are read from the statistics when asked for, so a repaint between two refreshes can
    // show newer figures than the last signal announced.
    const DeviceStatistics::Device &device = m_statistics.device(row);
    // Fixed to English, so 12345 shows as 12,345 whatever language the window is in.
    const QLocale numbers(QLocale::English);
    switch (Column(column)) {
    case Position: {
        const int position = m_statistics.position(row);
        return position < 0 ? QString() : QString::number(position);
    }
    case Address: return device.address;
    case DeviceIds: return deviceIdsText(device);
    // sinceMs holds the connection time while a connection is open and the time of leaving
    // afterwards, so the wording has to follow connected().
    case Connected: return (device.connected() ? tr("since %1") : tr("left %1")).arg(timeText(device.sinceMs));
    case LastSeen: return timeText(device.lastSeenMs);
    case LatencyMin:
    case LatencyMedian:
    case LatencyP99:
    case LatencyMax: return latencyText(latencyFigure(device.latency, column - LatencyMin));
    case WaitedMin:
    case WaitedMedian:
    case WaitedP99:
    case WaitedMax: return latencyText(latencyFigure(device.waited, column - WaitedMin));
    // What remains are the whole-number columns. A new column holding text needs its own case
    // above, or it would go through toLongLong() and show as 0.
    default: return numbers.toString(sortValue(row, column).toLongLong());
    }
}

QVariant DeviceTableModel::sortValue(int row, int column) const
{
    const DeviceStatistics::Device &device = m_statistics.device(row);
    switch (Column(column)) {
    case Position: {
        const int position = m_statistics.position(row);
        // A device with no open connection has no position and sorts after every one that has.
        return position < 0 ? std::numeric_limits<int>::max() : position;
    }
    case Address: return addressOrder(device.address);
    case DeviceIds: return deviceIdsText(device);
    // The minus sign puts connected devices ahead of those gone. Connected since 1000 and 2000 and
    // left at 500 give -1000, -2000 and 500: ascending, the newest connection comes first, then
    // the older one, then the device that left.
    case Connected: return device.connected() ? -device.sinceMs : device.sinceMs;
    case Connections: return device.connections;
    case Reports: return device.reports;
    case Approved: return device.approved;
    case Rejected: return device.rejected;
    case AnsweredElsewhere: return device.answeredElsewhere;
    case Lost: return device.lost;
    case BadFrames: return device.badFrames();
    case WrongCheck: return device.wrongCheck;
    case WrongLength: return device.wrongLength;
    case WrongStart: return device.wrongStart;
    case BytesIn: return device.bytesIn;
    case BytesOut: return device.bytesOut;
    case BytesOutsideFrames: return device.bytesOutsideFrames;
    case LastSeen: return device.lastSeenMs;
    case LatencyMin:
    case LatencyMedian:
    case LatencyP99:
    case LatencyMax: return latencyValue(latencyFigure(device.latency, column - LatencyMin));
    case WaitedMin:
    case WaitedMedian:
    case WaitedP99:
    case WaitedMax: return latencyValue(latencyFigure(device.waited, column - WaitedMin));
    case Faults: return device.faults;
    case ColumnCount: break;
    }
    return {};
}

QVariant DeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == PinnedRole)
        return section == Address;
    // More is worse: connections (reconnects), frames, bytes, latency, faults.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return (section >= Connections && section <= BytesOutsideFrames) || section >= LatencyMin ? Qt::DescendingOrder
                                                                                                  : Qt::AscendingOrder;
    // The two roles answered above must be tested before this line, which hands every role but the
    // display text, and all row headings, to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (Column(section)) {
    case Position: return tr("Position");
    case Address: return tr("Address");
    case DeviceIds: return tr("Device IDs");
    case Connected: return tr("Connected");
    case Connections: return tr("Connections");
    case Reports: return tr("Reports");
    case Approved: return tr("Approved");
    case Rejected: return tr("Rejected");
    case AnsweredElsewhere: return tr("Answered Elsewhere");
    case Lost: return tr("Lost");
    case BadFrames: return tr("Bad Frames");
    case WrongCheck: return tr("Wrong Check");
    case WrongLength: return tr("Wrong Length");
    case WrongStart: return tr("Wrong Start");
    case BytesIn: return tr("Bytes In");
    case BytesOut: return tr("Bytes Out");
    case BytesOutsideFrames: return tr("Outside Frames");
    case LastSeen: return tr("Last Seen");
    case LatencyMin: return tr("Answer Min ms");
    case LatencyMedian: return tr("Answer Median ms");
    case LatencyP99: return tr("Answer p99 ms");
    case LatencyMax: return tr("Answer Max ms");
    case WaitedMin: return tr("Waited Min ms");
    case WaitedMedian: return tr("Waited Median ms");
    case WaitedP99: return tr("Waited p99 ms");
    case WaitedMax: return tr("Waited Max ms");
    case Faults: return tr("Faults");
    case ColumnCount: break;
    }
    return {};
}

QString DeviceTableModel::toCsv() const
{
    // Every row the view has been told of, in the statistics' own order rather than a sorted
    // view's.
    std::vector<int> rows(static_cast<std::size_t>(m_rows));
    std::iota(rows.begin(), rows.end(), 0);
    return toCsv(rows);
}

QString DeviceTableModel::toCsv(const std::vector<int> &rows) const
{
    QString csv;
    QStringList fields;
    for (int column = 0; column < ColumnCount; ++column)
        fields << csvField(headerData(column, Qt::Horizontal).toString());
    csv += fields.join(u',') + u'\n';
    // Row numbers are the statistics' own and go unchecked into device(), so a sorted or filtered
    // view has to map its rows back to this model first.
    for (const int row : rows) {
        fields.clear();
        for (int column = 0; column < ColumnCount; ++column) {
            // Counts without digit groups, so a spreadsheet reads them as numbers.
            fields << csvField(isCount(column) ? sortValue(row, column).toString() : text(row, column).toString());
        }
        csv += fields.join(u',') + u'\n';
    }
    return csv;
}

bool DeviceTableModel::isCount(int column)
{
    // Relies on the enum keeping the counts from Connections to BytesOutsideFrames together;
    // Faults stands apart at the end. Position is left out although it is a number, because its
    // sort value for a device gone is the largest int, which would then land in the CSV.
    return (column >= Connections && column <= BytesOutsideFrames) || column == Faults;
}

QString DeviceTableModel::longestConnectedText(const QString &time) const
{
    // Both texts must match those text() builds for the Connected column. Length is compared in
    // characters: in English "since" wins by one, but a translation may turn that round.
    const QString since = tr("since %1").arg(time);
    const QString left = tr("left %1").arg(time);
    return since.size() >= left.size() ? since : left;
}
