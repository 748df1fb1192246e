#pragma once
// Framed sends paced per connection: a frame goes to a device no sooner than
// the pause after the frame sent to it before, frames to other devices go at
// once, and nothing blocks. A frame that must wait is held (in order, a
// bounded number per device) and sent, and only then logged, when its
// device's pause is over; the "Send-->: " line is therefore written when its
// bytes go out. What is held for a device that goes away is dropped and
// reported as a failure.

#include "frame.h"
#include "outgoing_queue.h"

#include <functional>
#include <string_view>

class ConsoleLog;
class TCustomWinSocket;

class DevicePacing {
public:
    static constexpr int framesHeldPerDevice = 64;

    // `addressed` is told the list position of a held frame's connection just
    // before the frame goes out: a failed send is then reported as one sent
    // at once to that position would be. Dropped frames are reported on a
    // later turn, unless `context` is gone by then.
    // `reached` hears of each frame the system took for its device, as it
    // goes out (a capture records it then).
    using Reached = std::function<void(TCustomWinSocket &connection, std::string_view bytes)>;
    DevicePacing(ConsoleLog &protocolView, std::function<void(int position)> addressed, Reached reached,
                 QObject *context);

    // Sends and logs the frame now, or holds it for its device's pause.
    // Throws Failure when the device already has framesHeldPerDevice held;
    // the frame is neither sent nor logged then.
    void sendAndLog(TCustomWinSocket &connection, const Frame &frame);
    void connectionClosed(TCustomWinSocket &connection) { m_queue.connectionClosed(connection); }

    const OutgoingQueue &queue() const { return m_queue; }

private:
    void release(TCustomWinSocket &connection, const QByteArray &bytes, bool held);

    ConsoleLog &m_protocolView;
    std::function<void(int)> m_addressed;
    Reached m_reached;
    OutgoingQueue m_queue;
};
