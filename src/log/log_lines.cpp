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

}  // namespace LogLines
