// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device table: DeviceStatistics as rows and columns, refreshed in
// batches a few times a second (never per event), so ten thousand devices
// sending at once cost the view a few small updates a second. Each cell's
// text is for showing; SortRole gives a value that sorts (numbers as
// numbers, an empty position after every other).

#include <QAbstractTableModel>
#include <QTimer>

#include <vector>

class DeviceStatistics;

class DeviceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Position,
        Address,
        DeviceIds,
        Connected,  // since, or disconnected at
        Connections,
        Reports,
        Approved,
        Rejected,
        AnsweredElsewhere,
        Lost,
        BadFrames,  // the three below together
        WrongCheck,
        WrongLength,
        WrongStart,
        BytesIn,
        BytesOut,
        BytesOutsideFrames,
        LastSeen,
        LatencyMin,
        LatencyMedian,
        LatencyP99,
        LatencyMax,
        WaitedMin,
        WaitedMedian,
        WaitedP99,
        WaitedMax,
        Faults,
        ColumnCount
    };
    static constexpr int SortRole = Qt::UserRole;
    // Whether the row's device has a connection open now.
    static constexpr int PresentRole = Qt::UserRole + 1;
    // Heading roles: a column that stays in sight while the table scrolls
    // sideways (the key of a row). A count or latency column says through
    // Qt::InitialSortOrderRole that its first sort is the worst first.
    static constexpr int PinnedRole = Qt::UserRole + 2;
    static constexpr int refreshIntervalMs = 250;

    explicit DeviceTableModel(DeviceStatistics &statistics, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Takes what changed since the last refresh now (the timer does it on
    // its own).
    void refresh();
    // The longer of the Connected column's two texts at `time`, to size it.
    QString longestConnectedText(const QString &time) const;
    // The table as CSV: a header line, then a line per row as shown.
    QString toCsv() const;
    // The same for these rows only, in this order (a sorted, filtered view's).
    QString toCsv(const std::vector<int> &rows) const;

private:
    QVariant text(int row, int column) const;
    QVariant sortValue(int row, int column) const;
    static bool isCount(int column);

    DeviceStatistics &m_statistics;
    int m_rows = 0;
    QTimer m_refresh;
};
