// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The devices view's charts: reports and answers per second over the last
// minutes, and how long answers took (a histogram of answer latency on a
// logarithmic axis), of every device or of those chosen, each titled with
// what it shows ("all devices" or the chosen addresses). Pacing per device
// shows as answers trailing reports; a delay fault as a latency bar far to
// the right.

#include <QWidget>

#include <vector>

class ActivityChart;
class DeviceStatistics;
class LatencyChart;

class DeviceCharts : public QWidget {
    Q_OBJECT
public:
    DeviceCharts(const DeviceStatistics &statistics, QWidget *parent = nullptr);

    // The devices (rows of the statistics) the charts are of; none: all.
    void showDevices(std::vector<int> rows);
    // Draws both charts from the statistics as they are now.
    void refresh();

    ActivityChart *activityChart() const { return m_activity; }
    LatencyChart *latencyChart() const { return m_latency; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setTitles();
    // "all devices", or the chosen addresses (the first few and how many more).
    QString shownDevices() const;

    const DeviceStatistics &m_statistics;
    std::vector<int> m_rows;
    ActivityChart *m_activity;
    LatencyChart *m_latency;
};
