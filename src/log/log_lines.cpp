#include "log_lines.h"

#include "card_report.h"
#include "hex.h"

QString displayText(std::string_view deviceBytes)
{
    const std::string_view shown = upToFirstZero(deviceBytes);
    return QString::fromLatin1(shown.data(), qsizetype(shown.size()));
}

namespace LogLines {

QString listenStart() { return QStringLiteral("Listen start"); }

QString clientConnected(const QString &peerAddress) { return QStringLiteral("Client Connected ") + peerAddress; }

QString clientDisconnected() { return QStringLiteral("Client Disconnected"); }

QString clientError(const QString &clientListEntry) { return QStringLiteral("Client에러발생 ") + clientListEntry; }

QString clientListEntry(int position, const QString &peerAddress)
{
    return QString::number(position) + u'-' + peerAddress;
}

QString cardReport(const CardReport &report, const QString &peerAddress)
{
    return QString::fromStdString(deviceNumberText(report.deviceNumber)) + QStringLiteral("번(") + peerAddress
         + QStringLiteral(") 카드번호:") + displayText(report.cardNumber);
}

QString fault(const QString &description) { return QStringLiteral("fault: ") + description; }
QString faultSet(const QString &faultText) { return QStringLiteral("fault set: ") + faultText; }
QString faultRemoved(const QString &faultText) { return QStringLiteral("fault removed: ") + faultText; }
QString faultsCleared() { return QStringLiteral("faults cleared"); }
QString noFaultSet() { return QStringLiteral("faults: none set"); }

QString refused(const QString &peerAddress, qint64 repeats)
{
    if (peerAddress.isEmpty())
        return QStringLiteral("Refused %1 connections from other addresses in the last minute: not in the allowed networks")
            .arg(repeats);
    if (repeats == 0)
        return QStringLiteral("Refused %1: not in the allowed networks").arg(peerAddress);
    return QStringLiteral("Refused %1 %2 more time%3 in the last minute: not in the allowed networks")
        .arg(peerAddress)
        .arg(repeats)
        .arg(repeats == 1 ? QString() : QStringLiteral("s"));
}

QString heldPiecesDropped(const QString &peerAddress, int count)
{
    return QStringLiteral("fault: %1 held for %2 not sent: the device went away")
        .arg(count == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(count), peerAddress);
}

}  // namespace LogLines
