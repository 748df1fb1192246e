// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device table as `stats` and --stats-every print it, built a slice of
// rows per turn of the event loop (each slice a few milliseconds), so that
// ten thousand devices or more never hold the others' answers, and handed
// to the output whole, as one piece among the lines, once built. It goes
// through the output's bound like every line: while the reader of standard
// output leaves HeadlessOutput::backlogLimit bytes unread, no table is
// begun or built on; it waits, and asks made meanwhile are one.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class DeviceStatistics;
class HeadlessOutput;

class StatsOutput : public QObject {
    Q_OBJECT
public:
    // How long one slice may take.
    static constexpr std::chrono::milliseconds sliceBudget{8};

    StatsOutput(const DeviceStatistics &statistics, HeadlessOutput &output, QObject *parent = nullptr);

    // A table, taken now and written once built; `written` is told then. An
    // ask while one is under way is served by the next table, one table for
    // all such asks. Asks still unserved when the console ends are dropped.
    void request(std::function<void()> written = {});
    bool isBuilding() const { return m_building; }

private:
    void begin();
    void buildSlice();
    void finish();

    const DeviceStatistics &m_statistics;
    HeadlessOutput &m_output;
    QTimer m_slice;
    std::string m_text;
    int m_nextRow = 0;
    int m_rows = 0;
    bool m_building = false;
    bool m_asked = false;                            // a table is asked for that is not begun
    std::vector<std::function<void()>> m_waiting;    // told when the table under way is written
    std::vector<std::function<void()>> m_askedNext;  // told when the next one is
};
