// SPDX-License-Identifier: GPL-3.0-or-later
// The devices view's charts where Qt Charts is not to be had (the Qt for
// Windows here): the table stands alone, and the charts' place says why.
#include "device_charts.h"

#include <QLabel>
#include <QVBoxLayout>

DeviceCharts::DeviceCharts(const DeviceStatistics &statistics, QWidget *parent)
    : QWidget(parent), m_statistics(statistics), m_activity(nullptr), m_latency(nullptr)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("The charts are not part of this build."), this));
}

void DeviceCharts::showDevices(std::vector<int> rows)
{
    m_rows = std::move(rows);
}

void DeviceCharts::refresh() {}

QChart *DeviceCharts::activityChart() const
{
    return nullptr;
}

QChart *DeviceCharts::latencyChart() const
{
    return nullptr;
}
