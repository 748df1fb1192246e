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

#include "activity_history.h"
#include "latency_histogram.h"
#include "session_events.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class DeviceStatistics : public QObject {
    Q_OBJECT
public:
    struct Device {
        QString address;
        QStringList deviceIds;                              // as reports carried them, in the order first seen
        qsizetype lastDeviceId = -1;                        // of them, the one its latest report carried
        int connections = 0;                                // accepted from this address
        std::vector<const TCustomWinSocket *> openSockets;  // of them open now
        qint64 sinceMs = 0;                                 // connected since (open), or disconnected at
        qint64 lastSeenMs = 0;                              // its last read; 0: never
        qint64 reports = 0;                                 // card reports (length 10)
        qint64 approved = 0;                                // answered with an approval
        qint64 rejected = 0;                                // answered with a rejection
        qint64 wrongStart = 0;                              // reads that do not start with STX
        qint64 wrongLength = 0;
        qint64 wrongCheck = 0;
        qint64 bytesIn = 0;
        qint64 bytesOut = 0;  // sent, as far as the system took them
        qint64 bytesOutsideFrames = 0;
        qint64 faults = 0;                          // frames a reply fault changed or withheld
        LatencyHistogram latency;                   // from a report's read to its answer's send
        std::unique_ptr<ActivityHistory> activity;  // made with its first report

        QString latestDeviceId() const { return lastDeviceId < 0 ? QString() : deviceIds[lastDeviceId]; }
        qint64 badFrames() const { return wrongStart + wrongLength + wrongCheck; }
        bool connected() const { return !openSockets.empty(); }
    };

    explicit DeviceStatistics(SessionEvents &events, QObject *parent = nullptr);
    ~DeviceStatistics() override;

    int count() const { return int(m_devices.size()); }
    const Device &device(int row) const { return *m_devices[std::size_t(row)]; }
    // Its list position now (the lowest of its open connections); -1 while
    // it has none open.
    int position(int row) const;
    // The row of a peer address, or -1.
    int rowOf(const QString &address) const { return m_rowByAddress.value(address, -1); }

    // Rows added or changed since the last call, each once, in no order.
    std::vector<int> takeChangedRows();

    // Reports or answers per second over the last ActivityHistory::seconds
    // seconds up to now, oldest first: of the given rows, or of all.
    std::vector<double> perSecond(ActivityHistory::Kind kind, const std::vector<int> &rows = {}) const;
    // The latencies of the given rows, or of all, together.
    LatencyHistogram latency(const std::vector<int> &rows = {}) const;

private:
    int rowFor(const QString &address);
    Device *deviceOf(const SessionEvent::Connection &connection);
    void touch(int row);

    void accepted(const SessionEvent::ConnectionAccepted &event);
    void received(const SessionEvent::BytesReceived &event);
    void sent(const SessionEvent::BytesSent &event);
    void ended(const SessionEvent::ConnectionEnded &event);
    void reported(const SessionEvent::CardReported &event);
    void answered(const SessionEvent::CardAnswered &event);
    void listeningStopped();

    std::vector<std::unique_ptr<Device>> m_devices;
    QHash<QString, int> m_rowByAddress;
    // The open connections: which row each counts for.
    QHash<const TCustomWinSocket *, int> m_rowBySocket;
    std::vector<char> m_changed;     // per row
    std::vector<int> m_changedRows;  // the rows marked there
};
