// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_charts.h"

#include "activity_chart.h"
#include "device_statistics.h"
#include "latency_chart.h"

#include <QEvent>
#include <QHBoxLayout>

namespace {
// Addresses named in a title before the rest are counted.
constexpr std::size_t namedInTitle = 3;
// The narrowest a chart is worth reading beside the other.
constexpr int sideBySideWidth = 320;
}  // namespace

DeviceCharts::DeviceCharts(const DeviceStatistics &statistics, QWidget *parent)
    : QWidget(parent), m_statistics(statistics), m_activity(new ActivityChart(this)), m_latency(new LatencyChart(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_activity, 1);
    layout->addWidget(m_latency, 1);
    setTitles();
}

// The titles and both charts read m_rows, so it is replaced before either is brought up to date.
// An empty list stands for all devices.
void DeviceCharts::showDevices(std::vector<int> rows)
{
    m_rows = std::move(rows);
    setTitles();
    refresh();
}

void DeviceCharts::refresh()
{
    m_activity->setSeries(m_statistics.perSecond(ActivityHistory::Kind::Reports, m_rows),
                          m_statistics.perSecond(ActivityHistory::Kind::Answers, m_rows));
    m_latency->setHistogram(m_statistics.latency(m_rows));
}

void DeviceCharts::changeEvent(QEvent *event)
{
    // The titles are rebuilt here because they are composed strings, kept by the charts as they
    // were last set.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setTitles();
}

// Side by side where both fit, else one above the other (docked in a
// narrow cockpit).
void DeviceCharts::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    auto *box = static_cast<QBoxLayout *>(layout());
    // At 640 pixels the two charts stand side by side with 320 each; at 639 they are stacked. Only
    // the direction changes, so the equal stretch holds both ways.
    box->setDirection(width() >= 2 * sideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void DeviceCharts::setTitles()
{
    const QString devices = shownDevices();
    m_activity->setTitle(tr("Reports and answers per second: %1").arg(devices));
    m_latency->setTitle(tr("Answer latency: %1").arg(devices));
}

QString DeviceCharts::shownDevices() const
{
    if (m_rows.empty())
        return tr("all devices");
    QStringList addresses;
    // Stops at the third address, so a large selection does not make a title that grows with it.
    for (std::size_t i = 0; i < m_rows.size() && i < namedInTitle; ++i)
        addresses << m_statistics.device(m_rows[i]).address;
    const QString named = addresses.join(QStringLiteral(", "));
    if (m_rows.size() <= namedInTitle)
        return named;
    // Five rows give three addresses and a count of 2. The count fills %n inside tr(), which also
    // picks the plural form; the addresses fill %1 afterwards.
    return tr("%1 and %n more", nullptr, int(m_rows.size() - namedInTitle)).arg(named);
}
