// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_lines.h"

#include "card_report.h"
#include "field_text.h"
#include "hex.h"

#include <QCoreApplication>

namespace {
// Each text in the design's words, or in the language a translator was
// installed for: the context "LogLines" in the translations.
struct Text {
    // Builds the wording of log and client list entries: each translated text is looked up through
    // Text::tr() when its function is called, then filled with values, so a translator installed
    // later changes only texts built afterwards. The macro gives Text a static tr(), which lets
    // these free functions translate without a QObject.
    Q_DECLARE_TR_FUNCTIONS(LogLines)
};
}  // namespace

namespace LogLines {

QString listenStart()
{
    return Text::tr("Listen start");
}

QString clientConnected(const QString &peerAddress)
{
    return Text::tr("Client Connected %1").arg(peerAddress);
}

QString clientDisconnected()
{
    return Text::tr("Client Disconnected");
}

QString clientError(const QString &clientListEntry)
{
    return Text::tr("Client에러발생 %1").arg(clientListEntry);
}

QString clientListEntry(int position, const QString &peerAddress)
{
    return QString::number(position) + u'-' + peerAddress;
}

QString cardReport(const CardReport &report, const QString &peerAddress)
{
    // All three at once: a card number may hold "%1" of its own.
    return Text::tr("%1번(%2) 카드번호:%3")
        .arg(QString::fromStdString(deviceNumberText(report.deviceNumber)), peerAddress, fieldText(report.cardNumber));
}

QString fault(const QString &description)
{
    // One arg() call does not rescan what it puts in, so a "%1" inside the description stays as
    // written.
    return Text::tr("fault: %1").arg(description);
}
QString faultSet(const QString &faultText)
{
    return Text::tr("fault set: %1").arg(faultText);
}
QString faultRemoved(const QString &faultText)
{
    return Text::tr("fault removed: %1").arg(faultText);
}
QString faultsCleared()
{
    return Text::tr("faults cleared");
}
QString noFaultSet()
{
    return Text::tr("faults: none set");
}

QString refused(const QString &peerAddress, qint64 repeats)
{
    // Tested before the counts, since every text below names an address; here %1 is the count
    // instead.
    if (peerAddress.isEmpty())
        return Text::tr("Refused %1 connections from other addresses in the last minute: not in the allowed networks")
            .arg(repeats);
    if (repeats == 0)
        return Text::tr("Refused %1: not in the allowed networks").arg(peerAddress);
    if (repeats == 1)
        return Text::tr("Refused %1 1 more time in the last minute: not in the allowed networks").arg(peerAddress);
    return Text::tr("Refused %1 %2 more times in the last minute: not in the allowed networks")
        .arg(peerAddress)
        .arg(repeats);
}

QString heldPiecesDropped(const QString &peerAddress, int count)
{
    if (count == 1)
        return Text::tr("fault: 1 frame held for %1 not sent: the device went away").arg(peerAddress);
    // Here the count is %1 and goes in first, the reverse of refused().
    return Text::tr("fault: %1 frames held for %2 not sent: the device went away").arg(count).arg(peerAddress);
}

}  // namespace LogLines
