// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats_output.h"

#include "device_statistics.h"
#include "headless_output.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

namespace {
// Rows written between two looks at the clock.
constexpr int rowsBetweenLooks = 32;
}  // namespace

StatsOutput::StatsOutput(const DeviceStatistics &statistics, HeadlessOutput &output, QObject *parent)
    : QObject(parent), m_statistics(statistics), m_output(output)
{
    m_slice.setSingleShot(true);
    m_slice.setInterval(0);
    connect(&m_slice, &QTimer::timeout, this, &StatsOutput::buildSlice);
    // A table that waited for the reader goes on once it has caught up.
    connect(&output, &HeadlessOutput::backlogDrained, this, [this] {
        if (m_building)
            m_slice.start();
        else if (m_asked)
            begin();
    });
}

void StatsOutput::request(std::function<void()> written)
{
    if (written)
        m_askedNext.push_back(std::move(written));
    m_asked = true;
    if (!m_building && !m_output.isHoldingDevices())
        begin();
}

void StatsOutput::begin()
{
    m_asked = false;
    m_building = true;
    m_waiting = std::exchange(m_askedNext, {});
    m_text.clear();
    m_output.format().appendStatsHead(m_text, m_statistics, QDateTime::currentMSecsSinceEpoch());
    m_rows = m_statistics.count();
    m_nextRow = 0;
    buildSlice();
}

// Rows in the order of the table, as they are when their slice comes; a
// row given to a newer device meanwhile shows that device.
void StatsOutput::buildSlice()
{
    if (m_output.isHoldingDevices())
        return;  // backlogDrained goes on
    const auto end = std::chrono::steady_clock::now() + sliceBudget;
    const int rows = std::min(m_rows, m_statistics.count());
    while (m_nextRow < rows) {
        const int until = std::min(rows, m_nextRow + rowsBetweenLooks);
        for (; m_nextRow < until; ++m_nextRow)
            m_output.format().appendStatsRow(m_text, m_statistics, m_nextRow);
        if (std::chrono::steady_clock::now() >= end) {
            m_slice.start();
            return;
        }
    }
    finish();
}

void StatsOutput::finish()
{
    m_output.format().appendStatsEnd(m_text);
    m_output.writeBuilt(m_text);
    m_text = {};
    m_building = false;
    for (const auto &told : std::exchange(m_waiting, {}))
        told();
    if (m_asked && !m_output.isHoldingDevices())
        begin();
}
