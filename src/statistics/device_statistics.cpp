// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_statistics.h"

#include "TCustomWinSocket.h"
#include "card_report.h"
#include "field_text.h"
#include "frame_description.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace {
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
std::int64_t nowSecond()
{
    return nowMs() / 1000;
}
double toMs(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}
}  // namespace

DeviceStatistics::DeviceStatistics(SessionEvents &events, QObject *parent) : QObject(parent)
{
    connect(&events, &SessionEvents::connectionAccepted, this, &DeviceStatistics::accepted);
    connect(&events, &SessionEvents::bytesReceived, this, &DeviceStatistics::received);
    connect(&events, &SessionEvents::bytesSent, this, &DeviceStatistics::sent);
    connect(&events, &SessionEvents::frameWithheld, this, [this](const SessionEvent::FrameWithheld &event) {
        if (Device *device = deviceOf(event.connection))
            ++device->faults;
    });
    connect(&events, &SessionEvents::connectionEnded, this, &DeviceStatistics::ended);
    connect(&events, &SessionEvents::cardReported, this, &DeviceStatistics::reported);
    connect(&events, &SessionEvents::cardAnswered, this, &DeviceStatistics::answered);
    connect(&events, &SessionEvents::listeningStopped, this, &DeviceStatistics::listeningStopped);
}

DeviceStatistics::~DeviceStatistics() = default;

int DeviceStatistics::rowFor(const QString &address)
{
    const auto found = m_rowByAddress.constFind(address);
    if (found != m_rowByAddress.constEnd())
        return *found;
    const int row = int(m_devices.size());
    auto device = std::make_unique<Device>();
    device->address = address;
    m_devices.push_back(std::move(device));
    m_changed.push_back(0);
    m_rowByAddress.insert(address, row);
    return row;
}

void DeviceStatistics::touch(int row)
{
    if (!m_changed[std::size_t(row)]) {
        m_changed[std::size_t(row)] = 1;
        m_changedRows.push_back(row);
    }
}

// The row of an open connection; a connection the statistics never saw
// accepted (made before they began) gets its row now.
DeviceStatistics::Device *DeviceStatistics::deviceOf(const SessionEvent::Connection &connection)
{
    int row = m_rowBySocket.value(connection.socket, -1);
    if (row < 0) {
        if (connection.address.isEmpty())
            return nullptr;
        row = rowFor(connection.address);
        if (connection.open) {
            m_rowBySocket.insert(connection.socket, row);
            Device &device = *m_devices[std::size_t(row)];
            ++device.connections;
            if (device.openSockets.empty())
                device.sinceMs = nowMs();
            device.openSockets.push_back(connection.socket);
        }
    }
    touch(row);
    return m_devices[std::size_t(row)].get();
}

std::vector<int> DeviceStatistics::takeChangedRows()
{
    for (const int row : m_changedRows)
        m_changed[std::size_t(row)] = 0;
    return std::exchange(m_changedRows, {});
}

int DeviceStatistics::position(int row) const
{
    int lowest = -1;
    for (const TCustomWinSocket *socket : m_devices[std::size_t(row)]->openSockets) {
        const int position = socket->listPosition();
        if (position >= 0 && (lowest < 0 || position < lowest))
            lowest = position;
    }
    return lowest;
}

void DeviceStatistics::accepted(const SessionEvent::ConnectionAccepted &event)
{
    deviceOf(event.connection);
}

void DeviceStatistics::received(const SessionEvent::BytesReceived &event)
{
    Device *device = deviceOf(event.connection);
    if (!device)
        return;
    device->bytesIn += qint64(event.bytes.size());
    device->lastSeenMs = nowMs();
    const std::optional<FrameProblem> problem = frameProblem(event.bytes);
    if (!problem)
        return;
    switch (*problem) {
    case FrameProblem::None: break;
    case FrameProblem::StartByte:
        ++device->wrongStart;
        device->bytesOutsideFrames += qint64(event.bytes.size());
        break;
    case FrameProblem::Length: ++device->wrongLength; break;
    case FrameProblem::CheckValue: ++device->wrongCheck; break;
    }
}

void DeviceStatistics::sent(const SessionEvent::BytesSent &event)
{
    Device *device = deviceOf(event.connection);
    if (!device)
        return;
    if (event.mayReachDevice)
        device->bytesOut += qint64(event.bytes.size());
    if (event.fault)
        ++device->faults;
}

void DeviceStatistics::ended(const SessionEvent::ConnectionEnded &event)
{
    const auto found = m_rowBySocket.constFind(event.connection.socket);
    if (found == m_rowBySocket.constEnd())
        return;
    const int row = *found;
    m_rowBySocket.erase(found);
    Device &device = *m_devices[std::size_t(row)];
    std::erase(device.openSockets, event.connection.socket);
    if (device.openSockets.empty())
        device.sinceMs = nowMs();
    touch(row);
}

void DeviceStatistics::listeningStopped()
{
    const qint64 now = nowMs();
    for (auto open = m_rowBySocket.constBegin(); open != m_rowBySocket.constEnd(); ++open) {
        Device &device = *m_devices[std::size_t(open.value())];
        device.openSockets.clear();
        device.sinceMs = now;
        touch(open.value());
    }
    m_rowBySocket.clear();
}

void DeviceStatistics::reported(const SessionEvent::CardReported &event)
{
    if (!event.report->isCardReport())
        return;
    Device *device = deviceOf(event.connection);
    if (!device)
        return;
    ++device->reports;
    const QString id = fieldText(event.report->deviceId);
    device->lastDeviceId = device->deviceIds.indexOf(id);
    if (device->lastDeviceId < 0) {
        device->lastDeviceId = device->deviceIds.size();
        device->deviceIds << id;
    }
    if (!device->activity)
        device->activity = std::make_unique<ActivityHistory>();
    device->activity->count(ActivityHistory::Kind::Reports, nowSecond());
}

void DeviceStatistics::answered(const SessionEvent::CardAnswered &event)
{
    Device *device = deviceOf(event.connection);
    if (!device)
        return;
    if (event.answer == SessionEvent::Answer::Approve)
        ++device->approved;
    else
        ++device->rejected;
    device->latency.add(toMs(event.sinceReport));
    if (!device->activity)
        device->activity = std::make_unique<ActivityHistory>();
    device->activity->count(ActivityHistory::Kind::Answers, nowSecond());
}

std::vector<double> DeviceStatistics::perSecond(ActivityHistory::Kind kind, const std::vector<int> &rows) const
{
    std::vector<double> series(ActivityHistory::seconds, 0.0);
    const std::int64_t now = nowSecond();
    const auto add = [&](int row) {
        if (row >= 0 && row < count() && m_devices[std::size_t(row)]->activity)
            m_devices[std::size_t(row)]->activity->addTo(series, kind, now);
    };
    if (rows.empty()) {
        for (int row = 0; row < count(); ++row)
            add(row);
    } else {
        std::ranges::for_each(rows, add);
    }
    return series;
}

LatencyHistogram DeviceStatistics::latency(const std::vector<int> &rows) const
{
    LatencyHistogram together;
    if (rows.empty()) {
        for (const auto &device : m_devices)
            together.merge(device->latency);
    } else {
        for (const int row : rows) {
            if (row >= 0 && row < count())
                together.merge(m_devices[std::size_t(row)]->latency);
        }
    }
    return together;
}
