// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every text the handlers write into the logs and the client list, in one
// place; frames go into the logs as bytes, and line_text.h writes them. Device
// bytes are shown one character per byte, never re-encoded.

#include <QByteArrayView>
#include <QString>

#include <string_view>

struct CardReport;

namespace LogLines {
QString listenStart();
QString clientConnected(const QString &peerAddress);
QString clientDisconnected();
QString clientError(const QString &clientListEntry);
QString clientListEntry(int position, const QString &peerAddress);
// "001번(192.168.0.20) 카드번호:1234567890"
QString cardReport(const CardReport &report, const QString &peerAddress);

// Reply faults: what one did to a frame ("fault: dropped"), one set, removed
// or listed ("fault set: delay 3000 next 5"), all cleared, none set.
QString fault(const QString &description);
QString faultSet(const QString &faultText);
QString faultRemoved(const QString &faultText);
QString faultsCleared();
QString noFaultSet();
// A device the allowed networks turned away: the first time, then once a
// minute with how many more came; without an address, those of addresses
// not tracked one by one.
QString refused(const QString &peerAddress, qint64 repeats);

// Pieces a fault held that were not sent: their device went away.
QString heldPiecesDropped(const QString &peerAddress, int count);
}  // namespace LogLines
