#include "session_texts.h"

namespace SessionTexts {

QString faultDescription(const FaultAction &action)
{
    switch (action.kind) {
    case FaultKind::Delay: return QStringLiteral("delayed %1 ms").arg(action.milliseconds);
    case FaultKind::Drop: return QStringLiteral("dropped");
    case FaultKind::Check: return QStringLiteral("wrong check value");
    case FaultKind::Id: return QStringLiteral("device ID ") + QLatin1Char(action.id[0]) + QLatin1Char(action.id[1]);
    case FaultKind::Truncate: return QStringLiteral("truncated to %1 bytes").arg(action.bytes);
    case FaultKind::Split:
        return QStringLiteral("split into pieces of %1 bytes, %2 ms apart").arg(action.bytes).arg(action.milliseconds);
    case FaultKind::Duplicate: return QStringLiteral("sent twice");
    case FaultKind::Reset: return QStringLiteral("connection reset");
    case FaultKind::Close: return QStringLiteral("connection closed");
    }
    return {};
}

Failure emptyDeviceId()
{
    return Failure(QStringLiteral("The Device ID field is empty: type the device's two-character ID"));
}

Failure pacedFramesFull(const QString &peerAddress, int held)
{
    return Failure(QStringLiteral("The frame for %1 was not sent: %2 frames already wait for that device's pause")
                       .arg(peerAddress)
                       .arg(held));
}

Failure faultedPiecesFull(const QString &peerAddress, int held)
{
    return Failure(QStringLiteral("The frame for %1 was not sent: %2 pieces already wait for that device")
                       .arg(peerAddress)
                       .arg(held));
}

QString pacedFramesDropped(const QString &peerAddress, int count)
{
    const QString frames = count == 1 ? QStringLiteral("1 frame waiting for %1 was").arg(peerAddress)
                                      : QStringLiteral("%1 frames waiting for %2 were").arg(count).arg(peerAddress);
    return frames + QStringLiteral(" not sent: the device went away during its pause");
}

QString cannotRecordCapture(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot record a capture to %1: %2").arg(path, reason);
}

QString captureStopped(const QString &path, const QString &reason)
{
    return QStringLiteral("Recording the capture to %1 stopped: %2").arg(path, reason);
}

}  // namespace SessionTexts
