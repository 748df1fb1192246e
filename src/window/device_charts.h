// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The devices view's charts: reports and answers per second over the last
// minutes, and how long answers took (a histogram of answer latency), of
// every device or of those chosen. Pacing per device shows as answers
// trailing reports; a delay fault as a latency bar far to the right.

#include <QWidget>

#include <vector>

class DeviceStatistics;
class QBarCategoryAxis;
class QBarSet;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

class DeviceCharts : public QWidget {
    Q_OBJECT
public:
    DeviceCharts(const DeviceStatistics &statistics, QWidget *parent = nullptr);

    // The devices (rows of the statistics) the charts are of; none: all.
    void showDevices(std::vector<int> rows);
    // Draws both charts from the statistics as they are now.
    void refresh();

    QChart *activityChart() const;
    QChart *latencyChart() const;

private:
    void buildActivity();
    void buildLatency();
    void drawActivity();
    void drawLatency();

    const DeviceStatistics &m_statistics;
    std::vector<int> m_rows;
    QChartView *m_activity;
    QChartView *m_latency;
    // Made once and given new values on each refresh: a chart rebuilt every
    // second leaves stale labels behind while it lays itself out again.
    QLineSeries *m_reports = nullptr;
    QLineSeries *m_answers = nullptr;
    QValueAxis *m_rate = nullptr;
    QBarSet *m_latencyCounts = nullptr;
    QBarCategoryAxis *m_latencyEdges = nullptr;
    QValueAxis *m_latencyAnswers = nullptr;
};
