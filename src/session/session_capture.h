// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Record Capture for the session: a subscriber to its events that tells a
// TrafficCapture what went over each connection and how it ended.
//
// How a connection's end shows in the capture:
//   DeviceClosed   FIN from the device, the console's FIN at once, last ACK
//   DeviceReset    RST from the device
//   Failed         RST from the console: nothing orderly was sent, and the
//                  console's end is where it ended
//   ConsoleClosed  FIN from the console, the device's ACK (the listener
//                  closing too: DISCON, the end of the program)
//   ConsoleReset   RST from the console
//
// A connection open before the capture began joins it at its next read or
// send, without a handshake. Its ends are the ones its accept told, kept
// while it is open.

#include "session_events.h"
#include "traffic_capture.h"

#include <QObject>
#include <QString>

#include <unordered_map>

class SessionCapture : public QObject {
    Q_OBJECT
public:
    explicit SessionCapture(SessionEvents &events, QObject *parent = nullptr);
    // Connections still open end as the console closing them.
    ~SessionCapture() override;

    bool start(const QString &path, QString *error) { return m_capture.start(path, error); }
    void stop() { m_capture.stop(); }
    bool isRecording() const { return m_capture.isRecording(); }
    PcapRecorder &recorder() { return m_capture.recorder(); }

private:
    void connected(const SessionEvent::ConnectionAccepted &event);
    void received(const SessionEvent::BytesReceived &event);
    void sent(const SessionEvent::BytesSent &event);
    void ended(const SessionEvent::ConnectionEnded &event);
    bool join(SessionEvent::ConnectionId connection);

    TrafficCapture m_capture;
    std::unordered_map<SessionEvent::ConnectionId, ConnectionEndpoints> m_endpoints;  // of the open connections
};
