#include "device_pacing.h"

#include "TCustomWinSocket.h"
#include "console_log.h"
#include "event_dispatch.h"
#include "send_pacing.h"

#include <QTimer>

namespace {

QString heldFramesDropped(const QString &peerAddress, int count)
{
    const QString frames = count == 1 ? QStringLiteral("1 frame waiting for %1 was").arg(peerAddress)
                                      : QStringLiteral("%1 frames waiting for %2 were").arg(count).arg(peerAddress);
    return frames + QStringLiteral(" not sent: the device went away during its pause");
}

Failure deviceQueueFull(const QString &peerAddress)
{
    return Failure(QStringLiteral("The frame for %1 was not sent: %2 frames already wait for that device's pause")
                       .arg(peerAddress)
                       .arg(DevicePacing::framesHeldPerDevice));
}

}  // namespace

DevicePacing::DevicePacing(ConsoleLog &protocolView, std::function<void(int)> addressed, Reached reached,
                           QObject *context)
    : m_protocolView(protocolView), m_addressed(std::move(addressed)), m_reached(std::move(reached)),
      m_queue(
          framesHeldPerDevice,
          [this](TCustomWinSocket &connection, const QByteArray &bytes, bool held) { release(connection, bytes, held); },
          [context](const QString &peerAddress, int count) {
              // Reported on a later turn: the close that drops them is inside
              // a handler, and a failure box must not open in there.
              QTimer::singleShot(0, context, [message = heldFramesDropped(peerAddress, count)] { reportFailure(message); });
          })
{
}

void DevicePacing::sendAndLog(TCustomWinSocket &connection, const Frame &frame)
{
    const QByteArray bytes(frame.data(), qsizetype(frame.size()));
    const OutgoingQueue::Outcome outcome =
        m_queue.submit(connection, bytes, {std::chrono::duration_cast<OutgoingQueue::Clock::duration>(sendPacingInterval), {}});
    if (outcome == OutgoingQueue::Outcome::Full)
        throw deviceQueueFull(connection.peerAddress());
}

// As the designed send-and-log step does it, less the pause: the line after
// the send, with the connection as it was before it (a failed send closes
// the connection).
void DevicePacing::release(TCustomWinSocket &connection, const QByteArray &bytes, bool held)
{
    const LineOrigin origin{connection.peerAddress(), connection.listPosition()};
    if (held)
        m_addressed(origin.position);
    const std::string_view sent(bytes.constData(), std::size_t(bytes.size()));
    if (connection.send(bytes))
        m_reached(connection, sent);
    m_protocolView.appendFrame(LogLineKind::Sent, sent, origin);
}
