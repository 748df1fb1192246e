// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TCustomWinSocket;

// The live connections in the order they were accepted, addressed by
// position from 0. Taking one out moves every later one down by one, so a
// position names a device only until an earlier device leaves.
class ConnectionRegistry {
public:
    // How a connection is listed. It lives inside the connection, so that a
    // connection knows its position without a search; only the registry
    // writes it.
    struct Listing {
        TCustomWinSocket *connection = nullptr;
        QString peerAddress;         // as accepted; the index key, kept after a close
        int position = -1;           // -1 while not listed
        std::uint16_t peerPort = 0;  // as accepted, in host order; here, where it costs no room
        // Listed, and no other listed connection has its address: then it is
        // the first at its address whenever it is open, known without the
        // index (a device answered from where it reported, at every read).
        bool aloneAtAddress = false;
    };

    int count() const { return int(m_listed.size()); }
    // position must be within 0..count()-1.
    TCustomWinSocket *at(int position) const { return m_listed[std::size_t(position)]->connection; }

    // The first position whose connection's peer address equals the given
    // one, or count() when none does: the answer a walk through the list
    // gives, without visiting it. A closed connection's address is empty.
    int firstPositionWithPeerAddress(const QString &peerAddress) const;
    // The same among the open connections from that (non-empty) address
    // that `takes` accepts, asked in list order until one does.
    int firstPositionWithPeerAddress(const QString &peerAddress,
                                     const std::function<bool(const TCustomWinSocket &)> &takes) const;

    void append(Listing &listing);
    // Does nothing when the listing is not listed.
    void remove(Listing &listing);

private:
    std::vector<Listing *> m_listed;
    QHash<QString, std::vector<Listing *>> m_byPeerAddress;  // each in list order
};
