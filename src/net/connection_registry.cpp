// SPDX-License-Identifier: GPL-3.0-or-later
#include "connection_registry.h"

#include "TCustomWinSocket.h"

#include <algorithm>

// Listed connections are kept in two structures that must change together: a vector in acceptance
// order and buckets by peer address. Each bucket follows list order, so its first match has the
// lowest position. Empty addresses have no such bucket and need a walk through the list.
int ConnectionRegistry::firstPositionWithPeerAddress(const QString &peerAddress) const
{
    if (peerAddress.isEmpty()) {
        // Every closed connection shows an empty address: compare in order.
        for (const Listing *listing : m_listed) {
            if (!listing->connection->isConnected())
                return listing->position;
        }
        return count();
    }
    return firstPositionWithPeerAddress(peerAddress, [](const TCustomWinSocket &) { return true; });
}

int ConnectionRegistry::firstPositionWithPeerAddress(const QString &peerAddress,
                                                     const std::function<bool(const TCustomWinSocket &)> &takes) const
{
    const auto sameAddress = m_byPeerAddress.constFind(peerAddress);
    if (sameAddress != m_byPeerAddress.cend()) {
        for (const Listing *listing : *sameAddress) {
            // A closed connection stays in the bucket of its accepted address until removed, so it
            // is skipped here.
            if (listing->connection->isConnected() && takes(*listing->connection))
                return listing->position;
        }
    }
    return count();
}

void ConnectionRegistry::append(Listing &listing)
{
    listing.position = count();
    m_listed.push_back(&listing);
    std::vector<Listing *> &sameAddress = m_byPeerAddress[listing.peerAddress];
    sameAddress.push_back(&listing);
    listing.aloneAtAddress = sameAddress.size() == 1;
    // Only growth from one to two ends a lone listing; beyond that the flag is already false.
    if (sameAddress.size() == 2)
        sameAddress.front()->aloneAtAddress = false;
}

void ConnectionRegistry::remove(Listing &listing)
{
    if (listing.position < 0)
        return;
    auto position = std::size_t(listing.position);
    m_listed.erase(m_listed.begin() + std::ptrdiff_t(position));
    // Removing position 1 of four turns positions 2 and 3 into 1 and 2.
    for (; position < m_listed.size(); ++position)
        m_listed[position]->position = int(position);
    // The key must be unchanged since append, or the index would keep a stale pointer.
    const auto sameAddress = m_byPeerAddress.find(listing.peerAddress);
    if (sameAddress != m_byPeerAddress.end()) {
        std::erase(*sameAddress, &listing);
        if (sameAddress->empty())
            m_byPeerAddress.erase(sameAddress);
        else if (sameAddress->size() == 1)
            sameAddress->front()->aloneAtAddress = true;
    }
    listing.position = -1;
    listing.aloneAtAddress = false;
}
