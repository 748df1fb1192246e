// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Per device, what the session's events add up to: one row per peer
// address (a device that reconnects from the same address keeps its row
// and counts its connections). A subscriber of the session: each event
// costs a lookup and a few additions, never a text, a signal or a
// repaint; readers take the rows that changed a few times a second
// (takeChangedRows) and ask for what they show.
//
// How reads are judged: each read is one frame starting at its first
// byte, as the console reads a report. A read that does not start with STX
// counts as a wrong start byte and its bytes as bytes outside frames; one
// whose size is not what its length byte says, as a wrong length; a frame
// whose check value does not hold, as a wrong check value (the check value
// devices compute: every byte from the length through the last data byte).
//
// Times are the device's: an answer's latency runs from when its report
// reached the machine to when the answer's bytes were handed to the
// system; "waited" from that arrival to when the console read the report.
// An answer counts as an approval or a rejection only when its bytes went
// to the connection that carried the report; one sent to another
// connection from the same address counts as answered elsewhere, one that
// went nowhere as lost.
//
// Bounded: a device with no connection left keeps its figures, not its
// buckets or its per-second history (those join the ones of every device
// gone, for the charts), about 500 bytes a row. The table holds at most
// rowLimit rows beyond the devices still connected: a new device takes the
// row of the one that left longest ago, which is forgotten.

#include "activity_history.h"
#include "latency_histogram.h"
#include "session_events.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class DeviceStatistics : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultRowLimit = 20000;
    // Device IDs a row keeps; more are marked, not kept.
    static constexpr int deviceIdsKept = 8;

    struct Device {
        QString address;
        // The device IDs its reports carried, in the order first seen, two
        // characters each (a shorter one ends in zeros: an ID shows no zero
        // character), so eight of them cost one small text.
        QString deviceIdSlots;
        QString latestDeviceId;                        // the one its latest report carried
        std::vector<SessionEvent::ConnectionId> open;  // its connections open now, oldest first
        int connections = 0;                           // accepted from this address
        bool moreDeviceIds = false;                    // reports carried IDs beyond those kept
        qint64 sinceMs = 0;                            // connected since (open), or disconnected at
        qint64 lastSeenMs = 0;                         // its last read; 0: never
        qint64 reports = 0;                            // card reports (length 10)
        qint64 approved = 0;                           // answered with an approval, on its connection
        qint64 rejected = 0;                           // answered with a rejection, on its connection
        qint64 answeredElsewhere = 0;                  // answers sent to another connection from its address
        qint64 lost = 0;                               // answers that went nowhere
        qint64 wrongStart = 0;                         // reads that do not start with STX
        qint64 wrongLength = 0;
        qint64 wrongCheck = 0;
        qint64 bytesIn = 0;
        qint64 bytesOut = 0;  // sent, as far as the system took them
        qint64 bytesOutsideFrames = 0;
        qint64 faults = 0;                          // frames a reply fault changed or withheld
        LatencyHistogram latency;                   // from a report's arrival to its answer's bytes handed over
        LatencyHistogram waited;                    // from a report's arrival to its read
        std::unique_ptr<ActivityHistory> activity;  // while connected, from its first report on
        // Among the rows of devices gone, in the order they left.
        int goneBefore = -1;
        int goneAfter = -1;

        QStringList deviceIds() const;
        qint64 badFrames() const { return wrongStart + wrongLength + wrongCheck; }
        bool connected() const { return !open.empty(); }
    };

    explicit DeviceStatistics(SessionEvents &events, QObject *parent = nullptr);
    DeviceStatistics(SessionEvents &events, int rowLimit, QObject *parent = nullptr);
    ~DeviceStatistics() override;

    int count() const { return int(m_devices.size()); }
    const Device &device(int row) const { return *m_devices[std::size_t(row)]; }
    // Its list position now (the lowest of its open connections); -1 while
    // it has none open.
    int position(int row) const;
    // The row of a peer address, or -1.
    int rowOf(const QString &address) const { return m_rowByAddress.value(address, -1); }

    // Rows the devices that left longest ago gave up to new ones.
    int rowLimit() const { return m_rowLimit; }
    qint64 forgotten() const { return m_forgotten; }

    // Rows added or changed since the last call, each once, in no order. A
    // row given to another device is a changed row.
    std::vector<int> takeChangedRows();

    // Reports or answers per second over the last ActivityHistory::seconds
    // seconds up to now, oldest first: of the given rows (of those still
    // connected), or of all devices, gone ones included.
    std::vector<double> perSecond(ActivityHistory::Kind kind, const std::vector<int> &rows = {}) const;
    // The latencies of the given rows, or of all, together.
    LatencyHistogram latency(const std::vector<int> &rows = {}) const;

private:
    int rowFor(const QString &address);
    int takeRow();
    Device *deviceOf(const SessionEvent::Connection &connection);
    int openRowOf(SessionEvent::ConnectionId id);
    void forgetLastConnection() { m_lastRow = -1; }
    void opened(int row, SessionEvent::ConnectionId id, int position);
    void closed(int row, SessionEvent::ConnectionId id);
    void leave(int row);
    void joinGone(int row);
    void unlinkGone(int row);
    void touch(int row);
    void countDeviceId(Device &device, const QString &id);

    void accepted(const SessionEvent::ConnectionAccepted &event);
    void unlisted(const SessionEvent::ConnectionUnlisted &event);
    void received(const SessionEvent::BytesReceived &event);
    void sent(const SessionEvent::BytesSent &event);
    void ended(const SessionEvent::ConnectionEnded &event);
    void reported(const SessionEvent::CardReported &event);
    void answered(const SessionEvent::CardAnswered &event);
    void listeningStopped();

    const int m_rowLimit;
    std::vector<std::unique_ptr<Device>> m_devices;
    QHash<QString, int> m_rowByAddress;
    // The open connections: which row each counts for.
    QHash<SessionEvent::ConnectionId, int> m_rowByConnection;
    // The last connection looked up there: an answer's events come one
    // after another for one connection. Forgotten whenever that table changes.
    SessionEvent::ConnectionId m_lastConnection = 0;
    int m_lastRow = -1;
    // The listed connections known here, in list order (ids grow in it), so
    // a position is a binary search.
    std::vector<SessionEvent::ConnectionId> m_listed;
    int m_goneFirst = -1;  // the device that left longest ago
    int m_goneLast = -1;
    qint64 m_forgotten = 0;
    ActivityHistory m_goneActivity;  // of every device while it was connected, once it left
    std::vector<char> m_changed;     // per row
    std::vector<int> m_changedRows;  // the rows marked there
};
