// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the command line chooses for a session's whole life, given to it in
// one value: both fronts take the same options.

#include "ipv4_network.h"
#include "reply_fault.h"
#include "send_pacing.h"

#include <QList>
#include <QString>

#include <optional>

struct SessionOptions {
    SendPacing pacing = SendPacing::Global;
    QList<ReplyFault> faults;                // set from the start, tried in this order
    QString capturePath;                     // a pcap file recorded from the start; none when empty
    std::optional<IPv4Address> bindAddress;  // listen on this address only; none: every one
    QList<IPv4Network> allowedNetworks;      // accept devices from these only; none: from anywhere
};

// Every option as it is by default, but the pacing.
inline SessionOptions sessionOptionsPaced(SendPacing pacing)
{
    SessionOptions options;
    options.pacing = pacing;
    return options;
}
