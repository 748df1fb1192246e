#pragma once
// Record Capture for the session: its socket events told to a
// TrafficCapture, and which side ended a connection and how.

#include "traffic_capture.h"

#include <QString>

#include <string_view>
#include <unordered_map>

class TCustomWinSocket;

// How a connection's end shows in the capture:
//
//   the device closed in order (a read found the end)  FIN from the device,
//                                                      the console's FIN
//                                                      at once, last ACK
//   the device reset it (ECONNRESET or EPIPE reported)  RST from the device
//   the system tore it down on another error (a time-   RST from the console
//     out, an unreachable host): nothing orderly was
//     sent, and the console's end is where it ended
//   the console closed it while it still worked (the    FIN from the console,
//     error handler after ENOBUFS or ENOMEM)             the device's ACK
//   the console stopped listening (DISCON, the end of   FIN from the console,
//     the program) with the connection open              the device's ACK
//
// A connection open before the capture began joins it at its next read or
// send, without a handshake.
class SessionCapture {
public:
    bool start(const QString &path, QString *error) { return m_capture.start(path, error); }
    void stop();
    bool isRecording() const { return m_capture.isRecording(); }
    PcapRecorder &recorder() { return m_capture.recorder(); }

    void connected(TCustomWinSocket *connection);
    void received(TCustomWinSocket *connection, std::string_view bytes);
    // Bytes the connection took to send; nothing when it closed meanwhile
    // (its end is in the capture already).
    void sent(TCustomWinSocket *connection, std::string_view bytes);
    // The error event, before its handler does anything else.
    void failing(TCustomWinSocket *connection, int errorCode);
    // The error handler closes the connection itself.
    void closing(TCustomWinSocket *connection);
    // The console resets the connection itself (a reply fault).
    void resetting(TCustomWinSocket *connection);
    void disconnected(TCustomWinSocket *connection);
    // Every open connection ends with the console's close.
    void listenerClosing();

private:
    bool join(TCustomWinSocket *connection);

    TrafficCapture m_capture;
    // How connections under an error event end, until their disconnect.
    std::unordered_map<const TCustomWinSocket *, TrafficCapture::Ending> m_endings;
};
