// SPDX-License-Identifier: GPL-3.0-or-later
#include "picked_device.h"

#include "TServerSocket.h"
#include "session_texts.h"

// Turns a list position or an address into a hold on the connection itself, and that hold back
// into whatever position the connection has at the time. The address overload finds a position
// first and goes through the positional one, whose range check turns a position outside the list
// into nothing.
std::optional<PickedDevice> pickDevice(const TServerSocket &server, int position)
{
    if (position < 0 || position >= server.count())
        return std::nullopt;
    TCustomWinSocket *connection = server.connectionAt(position);
    return PickedDevice{connection, connection->acceptedPeerAddress()};
}

std::optional<PickedDevice> pickDevice(const TServerSocket &server, const QString &address)
{
    return pickDevice(server, server.firstLivePositionWithPeerAddress(address));
}

int positionOf(const PickedDevice &device)
{
    // A QPointer reads as null once its object is destroyed, so a pick kept for long is tested
    // before it is used.
    return device.connection ? device.connection->listPosition() : -1;
}

int addressedPosition(const PickedDevice &device)
{
    const int position = positionOf(device);
    if (position < 0)
        throw SessionTexts::deviceLeft(device.address);
    return position;
}
