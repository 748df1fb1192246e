// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device as the operator picked it (from the client list, the device
// table or Send Frame), to be addressed later wherever it is listed then. A
// list position names a device only until an earlier one leaves; a picked
// device names the connection itself, and names none once it has left.

#include <QPointer>
#include <QString>

#include <optional>

class TCustomWinSocket;
class TServerSocket;

struct PickedDevice {
    QPointer<TCustomWinSocket> connection;
    QString address;  // its peer address as accepted, to name it after it has left
};

// The connection listed at `position` now; nothing when none is.
std::optional<PickedDevice> pickDevice(const TServerSocket &server, int position);
// The first connection listed from `address` now, passing over one whose
// device the system already knows reset or closed, as a card report from
// there is answered; nothing when none is.
std::optional<PickedDevice> pickDevice(const TServerSocket &server, const QString &address);

// Its list position now; -1 once it has left the list.
int positionOf(const PickedDevice &device);
// The same, failing with a message that names it once it has left.
int addressedPosition(const PickedDevice &device);
