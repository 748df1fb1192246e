// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_texts.h"

#include <QCoreApplication>

namespace {
// Turns a fault, an address, a count or a reason into a translated sentence. Every string is
// looked up through the one translation context this struct declares. The functions share no
// state, and each result depends only on the arguments and the translation in force. Failures are
// built and returned here, not thrown, so the caller decides what to do with them.
struct Text {
    // The context name is part of each string's translation key: changing it detaches the
    // translations already made.
    Q_DECLARE_TR_FUNCTIONS(SessionTexts)
};
}  // namespace

namespace SessionTexts {

QString faultDescription(const FaultAction &action)
{
    switch (action.kind) {
    case FaultKind::Delay: return Text::tr("delayed %1 ms").arg(action.milliseconds);
    case FaultKind::Drop: return Text::tr("dropped");
    case FaultKind::Check: return Text::tr("wrong check value");
    case FaultKind::Id:
        // The first character is wrapped in a QString so that + joins text: '4' and '2' give
        // "device ID 42".
        return Text::tr("device ID %1").arg(QString(QLatin1Char(action.id[0])) + QLatin1Char(action.id[1]));
    case FaultKind::Truncate: return Text::tr("truncated to %1 bytes").arg(action.bytes);
    case FaultKind::Split:
        return Text::tr("split into pieces of %1 bytes, %2 ms apart").arg(action.bytes).arg(action.milliseconds);
    case FaultKind::Duplicate: return Text::tr("sent twice");
    case FaultKind::Reset: return Text::tr("connection reset");
    case FaultKind::Close: return Text::tr("connection closed");
    }
    // Reached only by a value outside the cases above. Without a default, a compiler that checks
    // enum switches can report a kind that has no text.
    return {};
}

Failure emptyDeviceId()
{
    return Failure(Text::tr("The Device ID field is empty: type the device's two-character ID"));
}

Failure deviceLeft(const QString &peerAddress)
{
    return Failure(Text::tr("The device at %1 has left: nothing was sent to it").arg(peerAddress));
}

Failure noDeviceFrom(const QString &peerAddress)
{
    return Failure(Text::tr("No device is connected from %1: nothing was sent").arg(peerAddress));
}

Failure pacedFramesFull(const QString &peerAddress, int held)
{
    return Failure(Text::tr("The frame for %1 was not sent: %2 frames already wait for that device's pause")
                       .arg(peerAddress)
                       .arg(held));
}

Failure faultedPiecesFull(const QString &peerAddress, int held)
{
    return Failure(
        Text::tr("The frame for %1 was not sent: %2 pieces already wait for that device").arg(peerAddress).arg(held));
}

QString pacedFramesDropped(const QString &peerAddress, int count)
{
    // The markers differ between the two forms: %1 is the address here, but the count in the
    // plural, where %2 is the address.
    if (count == 1)
        return Text::tr("1 frame waiting for %1 was not sent: the device went away during its pause").arg(peerAddress);
    return Text::tr("%1 frames waiting for %2 were not sent: the device went away during its pause")
        .arg(count)
        .arg(peerAddress);
}

QString answerNotSent(const QString &peerAddress, bool approval)
{
    return (approval ? Text::tr("The approval of the card report from %1 was not sent: the next failure ended it")
                     : Text::tr("The rejection of the card report from %1 was not sent: the next failure ended it"))
        .arg(peerAddress);
}

QString cannotRecordCapture(const QString &path, const QString &reason)
{
    // Both values go in with one arg() call, so a "%2" inside the path is not taken for a marker.
    return Text::tr("Cannot record a capture to %1: %2").arg(path, reason);
}

QString captureStopped(const QString &path, const QString &reason)
{
    return Text::tr("Recording the capture to %1 stopped: %2").arg(path, reason);
}

}  // namespace SessionTexts
