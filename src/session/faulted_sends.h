#pragma once
// Framed sends that a reply fault changes: the bytes that go out, when they
// go, and what becomes of the connection after. Each "Send-->: " line shows
// the bytes as they went out, written when they did, and one line after it
// says what the fault did ("fault: delayed 3000 ms"); a dropped frame has
// only that line.
//
// Nothing blocks: a delayed frame, and the pieces of a split one after the
// first, are held in an OutgoingQueue (bounded per device) and sent from the
// event loop; frames to other devices, and the window, carry on meanwhile.
// Held frames of a device that goes away are dropped, and a line says so.

#include "frame.h"
#include "outgoing_queue.h"
#include "reply_fault.h"

#include <deque>
#include <functional>
#include <string_view>
#include <unordered_map>

class ConsoleLog;
class TCustomWinSocket;

class FaultedSends {
public:
    static constexpr int framesHeldPerDevice = 64;

    // `addressed` is told the list position of a held frame's connection
    // just before it goes out, so that a failed send is reported as one sent
    // at once would be; `reached` hears of every piece the system took (a
    // capture records it); `ending` hears that the console is about to end a
    // connection itself, and whether by a reset.
    using Addressed = std::function<void(int position)>;
    using Reached = std::function<void(TCustomWinSocket &connection, std::string_view bytes)>;
    using Ending = std::function<void(TCustomWinSocket &connection, bool reset)>;
    FaultedSends(ConsoleLog &protocolView, Addressed addressed, Reached reached, Ending ending, QObject *context);

    // Sends and logs the frame as the fault says. True when bytes went to
    // the device at once and the connection stays: the designed pause
    // follows those alone (a held, dropped or ending frame has nothing to
    // pace now, and pausing would hold every other device). Throws Failure
    // when the device already has framesHeldPerDevice pieces held.
    bool sendAndLog(TCustomWinSocket &connection, const Frame &frame, const FaultAction &fault);

    void connectionClosed(TCustomWinSocket &connection);
    int held() const { return m_queue.heldTotal(); }

private:
    // The line to write after a held piece's "Send-->: " line (empty for
    // none), in the order the pieces wait.
    using Notes = std::deque<QString>;

    bool sendNow(TCustomWinSocket &connection, std::string_view bytes, const QString &note);
    void hold(TCustomWinSocket &connection, const std::vector<Frame> &pieces, int apartMs, int firstAfterMs,
              const QString &note);
    void release(TCustomWinSocket &connection, const QByteArray &bytes, bool held);
    Notes &notesFor(TCustomWinSocket &connection);

    ConsoleLog &m_protocolView;
    Addressed m_addressed;
    Reached m_reached;
    Ending m_ending;
    OutgoingQueue m_queue;
    std::unordered_map<const TCustomWinSocket *, Notes> m_notes;
};
