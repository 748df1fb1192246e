// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_statistics.h"

#include "card_report.h"
#include "field_text.h"
#include "frame_description.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace {
// Turns session events into one row of figures per device address. An accept opens a connection in
// its address's row, and an end or a stop of listening closes it; traffic, reports and answers
// find their row by connection id first, then by address. Rows with no open connection form a
// linked list in the order they were left, and its head is reused once the row limit is reached.
// Changed rows are marked until a reader takes them, while chart series and latencies are summed
// on demand.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
// The writers of the activity rings and perSecond() must use this same scale, or the counts would
// fall outside the window read.
std::int64_t nowSecond()
{
    return nowMs() / 1000;
}
double toMs(std::chrono::steady_clock::duration duration)
{
    // A floating-point count keeps the fraction: 1500 microseconds become 1.5.
    return std::chrono::duration<double, std::milli>(duration).count();
}
}  // namespace

DeviceStatistics::DeviceStatistics(SessionEvents &events, QObject *parent)
    : DeviceStatistics(events, defaultRowLimit, parent)
{
}

DeviceStatistics::DeviceStatistics(SessionEvents &events, int rowLimit, QObject *parent)
    : QObject(parent), m_rowLimit(std::max(rowLimit, 1))
{
    connect(&events, &SessionEvents::connectionAccepted, this, &DeviceStatistics::accepted);
    connect(&events, &SessionEvents::connectionUnlisted, this, &DeviceStatistics::unlisted);
    connect(&events, &SessionEvents::bytesReceived, this, &DeviceStatistics::received);
    connect(&events, &SessionEvents::bytesSent, this, &DeviceStatistics::sent);
    // A withheld frame sent no bytes, so only the fault count grows.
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
    const int row = takeRow();
    forgetLastConnection();
    m_devices[std::size_t(row)]->address = address;
    m_rowByAddress.insert(address, row);
    // Among the devices gone until a connection of its own is counted, so
    // that no row outlives the limit.
    joinGone(row);
    touch(row);
    return row;
}

// A new row, or at the limit the row of the device that left longest ago,
// which is forgotten.
int DeviceStatistics::takeRow()
{
    // The limit gives way when no device is gone: with a limit of 100 and 100 devices connected,
    // the next address gets row 100, the 101st. A connected device's row is not taken from it.
    if (count() >= m_rowLimit && m_goneFirst >= 0) {
        const int row = m_goneFirst;
        // Unlinking and removing the address both read the old Device, so they must come before it
        // is replaced.
        unlinkGone(row);
        m_rowByAddress.remove(m_devices[std::size_t(row)]->address);
        // This destroys the old Device: a pointer to it must not be kept across a call that can
        // reach takeRow(). Growing the vector, by contrast, leaves the Device objects where they
        // are.
        m_devices[std::size_t(row)] = std::make_unique<Device>();
        ++m_forgotten;
        return row;
    }
    m_devices.push_back(std::make_unique<Device>());
    // m_changed runs parallel to m_devices, one flag per row, so the two must grow together.
    m_changed.push_back(0);
    return count() - 1;
}

// The flag keeps a row from being queued twice, however many events touch it before
// takeChangedRows().
void DeviceStatistics::touch(int row)
{
    if (!m_changed[std::size_t(row)]) {
        m_changed[std::size_t(row)] = 1;
        m_changedRows.push_back(row);
    }
}

// The row of a connection. One it never saw accepted (it ended already, or
// was made before the statistics began) counts for its address's row
// without counting as open: only an accept opens, only an end closes, so
// no connection is ever left open here.
DeviceStatistics::Device *DeviceStatistics::deviceOf(const SessionEvent::Connection &connection)
{
    int row = openRowOf(connection.id);
    if (row < 0) {
        if (connection.address.isEmpty())
            return nullptr;
        row = rowFor(connection.address);
    }
    touch(row);
    return m_devices[std::size_t(row)].get();
}

// The row an open connection counts for, or -1.
int DeviceStatistics::openRowOf(SessionEvent::ConnectionId id)
{
    // Successive events often name the same connection, so the last hit is tried before the hash.
    // Whatever changes the connection map must call forgetLastConnection(), as opened() and
    // closed() do. Misses are not remembered.
    if (m_lastRow >= 0 && m_lastConnection == id)
        return m_lastRow;
    const int row = m_rowByConnection.value(id, -1);
    if (row >= 0) {
        m_lastConnection = id;
        m_lastRow = row;
    }
    return row;
}

void DeviceStatistics::opened(int row, SessionEvent::ConnectionId id, int position)
{
    Device &device = *m_devices[std::size_t(row)];
    forgetLastConnection();
    m_rowByConnection.insert(id, row);
    ++device.connections;
    // Tested before the id is added: this is the device's first open connection, so its connected
    // time starts now and its row leaves the gone list, where takeRow() could have reused it.
    if (device.open.empty()) {
        device.sinceMs = nowMs();
        unlinkGone(row);
    }
    device.open.push_back(id);
    // m_listed stays sorted by id, which position() and unlisted() need for their binary searches.
    // A connection with no list position, or one already present, is not inserted.
    const auto at = std::ranges::lower_bound(m_listed, id);
    if (position >= 0 && (at == m_listed.end() || *at != id))
        m_listed.insert(at, id);
}

// Leaves m_listed alone: a connection that ended keeps its place there until unlisted() or a stop
// of listening removes it.
void DeviceStatistics::closed(int row, SessionEvent::ConnectionId id)
{
    Device &device = *m_devices[std::size_t(row)];
    forgetLastConnection();
    m_rowByConnection.remove(id);
    std::erase(device.open, id);
    if (device.open.empty())
        leave(row);
    touch(row);
}

// Its last connection ended: what it keeps shrinks to its figures, and it
// joins the end of the devices gone.
void DeviceStatistics::leave(int row)
{
    Device &device = *m_devices[std::size_t(row)];
    device.sinceMs = nowMs();
    device.latency.summarise();
    device.waited.summarise();
    if (device.activity) {
        // The ring is folded into the shared one before it is freed, so the chart of all devices
        // keeps these counts, even after the row itself is forgotten.
        m_goneActivity.merge(*device.activity);
        device.activity.reset();
    }
    joinGone(row);
}

// Appends at the tail, with -1 marking the end of the links. The row must not be in the list
// already, or its old neighbours would keep links to it.
void DeviceStatistics::joinGone(int row)
{
    Device &device = *m_devices[std::size_t(row)];
    device.goneBefore = m_goneLast;
    device.goneAfter = -1;
    if (m_goneLast >= 0)
        m_devices[std::size_t(m_goneLast)]->goneAfter = row;
    else
        m_goneFirst = row;
    m_goneLast = row;
}

void DeviceStatistics::unlinkGone(int row)
{
    Device &device = *m_devices[std::size_t(row)];
    // The head has no predecessor, and neither has a row outside the list; comparing with
    // m_goneFirst tells them apart.
    if (device.goneBefore < 0 && m_goneFirst != row)
        return;  // not among them
    // With 4, 7, 9 in the list, unlinking 7 makes 9 follow 4 and 4 precede 9. At either end, the
    // head or tail moves instead.
    if (device.goneBefore >= 0)
        m_devices[std::size_t(device.goneBefore)]->goneAfter = device.goneAfter;
    else
        m_goneFirst = device.goneAfter;
    if (device.goneAfter >= 0)
        m_devices[std::size_t(device.goneAfter)]->goneBefore = device.goneBefore;
    else
        m_goneLast = device.goneBefore;
    device.goneBefore = device.goneAfter = -1;
}

std::vector<int> DeviceStatistics::takeChangedRows()
{
    // The flags are cleared along with the list, so that the next touch() queues the row again.
    for (const int row : m_changedRows)
        m_changed[std::size_t(row)] = 0;
    return std::exchange(m_changedRows, {});
}

// Its oldest open connection is its lowest listed one.
int DeviceStatistics::position(int row) const
{
    const Device &device = *m_devices[std::size_t(row)];
    if (device.open.empty())
        return -1;
    const SessionEvent::ConnectionId oldest = *std::ranges::min_element(device.open);
    const auto at = std::ranges::lower_bound(m_listed, oldest);
    // The index in the sorted ids is the list position: with 3, 5, 9 listed and 5 the oldest open
    // one, the result is 1. An id that is not listed gives -1.
    return at != m_listed.end() && *at == oldest ? int(at - m_listed.begin()) : -1;
}

void DeviceStatistics::accepted(const SessionEvent::ConnectionAccepted &event)
{
    if (event.connection.address.isEmpty())
        return;
    // A new address enters the gone list in rowFor() and leaves it at once in opened().
    const int row = rowFor(event.connection.address);
    opened(row, event.connection.id, event.connection.position);
}

void DeviceStatistics::unlisted(const SessionEvent::ConnectionUnlisted &event)
{
    // Erasing the id moves every later one down, so the event's own position is not needed.
    const auto at = std::ranges::lower_bound(m_listed, event.id);
    if (at != m_listed.end() && *at == event.id)
        m_listed.erase(at);
}

void DeviceStatistics::received(const SessionEvent::BytesReceived &event)
{
    Device *device = deviceOf(event.connection);
    if (!device)
        return;
    device->bytesIn += qint64(event.bytes.size());
    device->lastSeenMs = nowMs();
    const std::optional<FrameProblem> problem = frameProblem(
        std::string_view(event.bytes.constData(), std::size_t(event.bytes.size())));
    if (!problem)
        return;
    switch (*problem) {
    case FrameProblem::None: break;
    case FrameProblem::StartByte:
        ++device->wrongStart;
        // The whole chunk counts as outside frames: 12 bytes with a wrong start add 12.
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
    // Bytes of a send that cannot have reached the device are left out, but a fault applied to
    // them still counts below.
    if (event.mayReachDevice)
        device->bytesOut += qint64(event.bytes.size());
    if (event.fault)
        ++device->faults;
}

void DeviceStatistics::ended(const SessionEvent::ConnectionEnded &event)
{
    const auto found = m_rowByConnection.constFind(event.connection.id);
    // The row is passed by value, so closed() may remove the hash entry that found points to. An
    // unknown id is ignored.
    if (found != m_rowByConnection.constEnd())
        closed(*found, event.connection.id);
}

void DeviceStatistics::listeningStopped()
{
    forgetLastConnection();
    // The map is moved out first because closed() removes from m_rowByConnection, which would
    // upset a loop running over it.
    const QHash<SessionEvent::ConnectionId, int> open = std::exchange(m_rowByConnection, {});
    for (auto connection = open.constBegin(); connection != open.constEnd(); ++connection)
        closed(connection.value(), connection.key());
    m_listed.clear();
}

namespace {
constexpr qsizetype idSlot = 2;

// Every ID takes exactly two characters, so that IDs can be stored end to end in one string: "7"
// is padded with a null character, and "123" is cut to "12".
QString inSlot(const QString &id)
{
    QString slot = id.left(idSlot);
    slot.resize(idSlot, QChar(0));
    return slot;
}
}  // namespace

QStringList DeviceStatistics::Device::deviceIds() const
{
    QStringList ids;
    for (qsizetype at = 0; at < deviceIdSlots.size(); at += idSlot) {
        QString id = deviceIdSlots.mid(at, idSlot);
        // Undoes the padding of inSlot(), so a one-character ID comes back as one character.
        while (id.endsWith(QChar(0)))
            id.chop(1);
        ids << id;
    }
    return ids;
}

void DeviceStatistics::countDeviceId(Device &device, const QString &id)
{
    // Its latest ID was counted by the last call (the first call always
    // fills a slot): counting it again changes nothing.
    if (!device.deviceIdSlots.isEmpty() && device.latestDeviceId == id)
        return;
    if (device.latestDeviceId != id)
        device.latestDeviceId = id;  // the same text costs nothing more
    const QString slot = inSlot(id);
    // Steps by whole slots, so a match cannot straddle two IDs: "1234" holds "12" and "34", not
    // "23".
    for (qsizetype at = 0; at < device.deviceIdSlots.size(); at += idSlot) {
        if (QStringView(device.deviceIdSlots).mid(at, idSlot) == slot)
            return;
    }
    if (device.deviceIdSlots.size() < deviceIdsKept * idSlot)
        device.deviceIdSlots += slot;
    else
        device.moreDeviceIds = true;
}

void DeviceStatistics::reported(const SessionEvent::CardReported &event)
{
    if (!event.report.isCardReport())
        return;
    Device *device = deviceOf(event.connection);
    if (!device)
        return;
    ++device->reports;
    countDeviceId(*device, fieldText(event.report.deviceId));
    device->waited.add(toMs(event.readAt - event.arrivedAt));
    // A row without open connections has already handed its ring over in leave(), so no new one is
    // started for it.
    if (!device->connected())
        return;  // a report read as its connection closed: nothing per second to keep
    if (!device->activity)
        device->activity = std::make_unique<ActivityHistory>();
    device->activity->count(ActivityHistory::Kind::Reports, nowSecond());
}

// Counted for the device that reported, wherever the answer went.
void DeviceStatistics::answered(const SessionEvent::CardAnswered &event)
{
    if (event.reportAddress.isEmpty())
        return;
    // The reporter's row by its connection while it is open (the row of the
    // address it was accepted from), by the address otherwise.
    int row = openRowOf(event.reportConnection);
    // The address check matters when the connection's row belongs to another address than the one
    // the report names: the reported address then wins.
    if (row < 0 || m_devices[std::size_t(row)]->address != event.reportAddress)
        row = rowFor(event.reportAddress);
    touch(row);
    Device &device = *m_devices[std::size_t(row)];
    // Only an answer that went to the reporter gets past this switch, so approvals, rejections and
    // latency leave out the lost and redirected ones.
    switch (event.delivery) {
    case SessionEvent::Delivery::Elsewhere: ++device.answeredElsewhere; return;
    case SessionEvent::Delivery::Lost: ++device.lost; return;
    case SessionEvent::Delivery::ToReporter: break;
    }
    if (event.answer == SessionEvent::Answer::Approve)
        ++device.approved;
    else
        ++device.rejected;
    device.latency.add(toMs(event.sinceArrival));
    if (device.connected()) {
        if (!device.activity)
            device.activity = std::make_unique<ActivityHistory>();
        device.activity->count(ActivityHistory::Kind::Answers, nowSecond());
    }
}

std::vector<double> DeviceStatistics::perSecond(ActivityHistory::Kind kind, const std::vector<int> &rows) const
{
    std::vector<double> series(ActivityHistory::seconds, 0.0);
    const std::int64_t now = nowSecond();
    const auto add = [&](int row) {
        if (row >= 0 && row < count() && m_devices[std::size_t(row)]->activity)
            m_devices[std::size_t(row)]->activity->addTo(series, kind, now);
    };
    // No rows means all devices, including the counts of those that left. A chosen row that has no
    // ring adds nothing, and neither does a row number out of range.
    if (rows.empty()) {
        m_goneActivity.addTo(series, kind, now);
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
    // Devices that left still count here through the latency kept in their rows, but a reused row
    // takes its figures with it, unlike the activity kept in m_goneActivity.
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
