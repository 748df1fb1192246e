// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The client list as `list` prints it: each entry as the window shows it,
// and what it stands for as plain values (its list position is its index),
// so a rig reads positions and addresses without taking the text apart.

#include <QStringList>

struct ClientListing {
    QStringList entries;    // "0-127.0.0.1"
    QStringList addresses;  // each entry's peer address; empty for a closed connection
    int count = 0;          // the connection counter
};
