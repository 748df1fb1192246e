#pragma once
// What the command line chooses for a session's whole life, given to it in
// one value: both fronts take the same options.

#include "reply_fault.h"
#include "send_pacing.h"

#include <QList>
#include <QString>

struct SessionOptions {
    SendPacing pacing = SendPacing::Global;
    QList<ReplyFault> faults;  // set from the start, tried in this order
    QString capturePath;       // a pcap file recorded from the start; none when empty
};
