/*
 * Sends a frame with a fault applied and logs what went out. Changed frames leave at once through
 * sendNow(); delayed and split ones go to the queue as pieces, and release() passes each to
 * sendNow() when it is due. The queue carries bytes only, so the fault's note for each piece
 * travels in a parallel list per connection, matched by count with the oldest first. That match
 * holds only while a note is added before its piece is submitted and both lists are emptied when
 * the connection closes.
 */
#include "faulted_sends.h"

#include "TCustomWinSocket.h"
#include "console_log.h"
#include "failure.h"
#include "frame_faults.h"

#include <QTimer>

namespace {

QString heldPiecesDropped(const QString &peerAddress, int count)
{
    // Both values are filled in by one arg() call, so a percent sign inside the address is not
    // taken for a placeholder. Counts of 1 and 3 read "1 frame" and "3 frames".
    return QStringLiteral("fault: %1 held for %2 not sent: the device went away")
        .arg(count == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(count), peerAddress);
}

}  // namespace

// The callbacks capture this object's address, so it must stay where it was built.
FaultedSends::FaultedSends(ConsoleLog &protocolView, Addressed addressed, Reached reached, Ending ending,
                           QObject *context)
    : m_protocolView(protocolView), m_addressed(std::move(addressed)), m_reached(std::move(reached)),
      m_ending(std::move(ending)),
      m_queue(
          framesHeldPerDevice,
          [this](TCustomWinSocket &connection, const QByteArray &bytes, bool held) { release(connection, bytes, held); },
          // Written on a later turn: the close that drops them is inside a
          // handler still writing its own lines.
          [this](const QString &peerAddress, int count) {
              // The queue is the timer's context and a member of this object, so a line still
              // pending when the object goes is discarded instead of reaching a dead pointer.
              QTimer::singleShot(0, &m_queue, [this, line = heldPiecesDropped(peerAddress, count)] {
                  m_protocolView.appendLine(line);
              });
          },
          context)
{
}

// True only when a changed or doubled frame went out at once and may reach the device. False does
// not mean silence: held pieces may follow, and Reset and Close return it even after a successful
// send. Delay and Split can throw Failure.
bool FaultedSends::sendAndLog(TCustomWinSocket &connection, const Frame &frame, const FaultAction &fault)
{
    const QString note = faultDescription(fault);
    switch (fault.kind) {
    case FaultKind::Drop: m_protocolView.appendLine(faultLogLine(note)); return false;
    case FaultKind::Check: return sendNow(connection, withWrongCheckValue(frame), note);
    case FaultKind::Id: return sendNow(connection, withDeviceId(frame, fault.id[0], fault.id[1]), note);
    case FaultKind::Truncate: return sendNow(connection, truncatedFrame(frame, std::size_t(fault.bytes)), note);
    case FaultKind::Duplicate: return sendNow(connection, duplicatedFrame(frame), note);
    // The two numbers swap places between Delay and Split: a delay is one piece with a late start,
    // a split starts now and spaces its pieces.
    case FaultKind::Delay: hold(connection, {frame}, 0, fault.milliseconds, note); return false;
    case FaultKind::Split: hold(connection, splitFrame(frame, std::size_t(fault.bytes)), fault.milliseconds, 0, note); return false;
    case FaultKind::Reset:
    case FaultKind::Close: {
        sendNow(connection, frame, note);
        const bool reset = fault.kind == FaultKind::Reset;
        // A failed send has already closed the connection, and then there is nothing left to end
        // or announce. Otherwise m_ending is told while the connection is still up, before the
        // socket is touched.
        if (connection.isConnected()) {
            m_ending(connection, reset);
            if (reset)
                connection.reset();
            else
                connection.close();
        }
        return false;
    }
    }
    return false;
}

// As the designed send-and-log step does it: the line after the send, with
// the connection as it was before it (a failed send closes it).
bool FaultedSends::sendNow(TCustomWinSocket &connection, std::string_view bytes, const QString &note)
{
    const LineOrigin origin{connection.peerAddress(), connection.listPosition()};
    const bool mayReachDevice = connection.send(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (mayReachDevice)
        m_reached(connection, bytes);
    m_protocolView.appendFrame(LogLineKind::Sent, bytes, origin, note);
    // Later pieces of a split carry an empty note, so the fault line appears once per frame, not
    // once per piece.
    if (!note.isEmpty())
        m_protocolView.appendLine(faultLogLine(note));
    return mayReachDevice;
}

// The first piece waits `firstAfterMs`, each further one `apartMs` more; the
// note follows the first piece's line.
void FaultedSends::hold(TCustomWinSocket &connection, const std::vector<Frame> &pieces, int apartMs, int firstAfterMs,
                        const QString &note)
{
    // Checked for all pieces before any is queued, so a frame is never refused halfway. With a
    // limit of 10 and 8 held, two pieces fit and three throw, leaving the notes untouched.
    if (m_queue.heldFor(connection) + int(pieces.size()) > m_queue.limitPerConnection())
        throw Failure(QStringLiteral("The frame for %1 was not sent: %2 pieces already wait for that device")
                          .arg(connection.peerAddress())
                          .arg(m_queue.heldFor(connection)));
    // Due times all count from this one start, so time spent submitting does not add up: pieces 50
    // ms apart are due at 0, 50 and 100 ms.
    const auto start = OutgoingQueue::Clock::now() + std::chrono::milliseconds(firstAfterMs);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // A piece sent at once may close the connection and drop the rest.
        if (!connection.isConnected() && i > 0)
            return;
        // The note must be in place before submit(), which may release the piece at once, and
        // release() takes the note from the front. Empty notes keep one entry per piece.
        notesFor(connection).push_back(i == 0 ? note : QString());
        const OutgoingQueue::Timing timing{{}, start + std::chrono::milliseconds(apartMs) * int(i)};
        const QByteArray bytes(pieces[i].data(), qsizetype(pieces[i].size()));
        m_queue.submit(connection, bytes, timing);
    }
}

// The notes of pieces the queue dropped (their connection closed) are the
// oldest: only as many as it still holds, plus the one it is releasing,
// stay.
FaultedSends::Notes &FaultedSends::notesFor(TCustomWinSocket &connection)
{
    const auto found = m_notes.find(&connection);
    if (found != m_notes.end()) {
        Notes &notes = found->second;
        // With three notes and one piece held, the two oldest go.
        while (int(notes.size()) > m_queue.heldFor(connection))
            notes.pop_front();
        return notes;
    }
    const TCustomWinSocket *key = &connection;
    // The pointer serves only as a key and is not followed. Without the erase, a later socket at
    // the same address would inherit these notes. The connection is made once per entry, since a
    // found entry returns above.
    QObject::connect(&connection, &QObject::destroyed, &m_queue, [this, key] { m_notes.erase(key); });
    return m_notes[key];
}

void FaultedSends::release(TCustomWinSocket &connection, const QByteArray &bytes, bool held)
{
    QString note;
    if (const auto found = m_notes.find(&connection); found != m_notes.end()) {
        Notes &notes = found->second;
        // The piece in hand is no longer counted as held but its note is still listed, hence the
        // extra one. With two held and four notes, one stale note goes and the next is this
        // piece's.
        while (int(notes.size()) > m_queue.heldFor(connection) + 1)
            notes.pop_front();
        if (!notes.empty()) {
            note = std::move(notes.front());
            notes.pop_front();
        }
    }
    // The position is read now, not when the piece was queued, and passed on before the send
    // because a failure is reported by the position last addressed.
    if (held)
        m_addressed(connection.listPosition());
    sendNow(connection, std::string_view(bytes.constData(), std::size_t(bytes.size())), note);
}

// The notes are emptied but the entry stays, so its destroyed handler is not connected a second
// time.
void FaultedSends::connectionClosed(TCustomWinSocket &connection)
{
    m_queue.connectionClosed(connection);
    if (const auto found = m_notes.find(&connection); found != m_notes.end())
        found->second.clear();
}
