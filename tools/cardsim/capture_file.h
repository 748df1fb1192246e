// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pcap capture of devices talking to a console, read as what each side of
// each TCP connection said and when. capture_packets reads the file's
// packets; this only takes the IPv4 and TCP headers apart.
//
// Link types: raw IPv4 (what the console records), Ethernet (tshark on
// loopback, "lo") and Linux cooked v1 and v2 (tshark on "any").
// The console side of a connection is the end on the console's port; the
// device side the other. Retransmitted bytes are taken once.

#include "refusal.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

struct CapturedConnection {
    std::string device;   // "10.0.0.5:40112", as in the capture
    std::string console;  // everything the console sent on it, in order
    // Where each of the console's segments starts in `console`, so a
    // difference can be shown from the start of the frame it falls in.
    std::vector<std::size_t> consoleSegmentStarts;
};

struct CaptureEvent {
    enum class Kind {
        Open,          // the device connects (its SYN, or its first packet)
        DeviceBytes,   // a segment from the device
        ConsoleBytes,  // a segment from the console
        DeviceClose,   // the device's FIN
        DeviceReset,   // the device's RST
    };
    double seconds = 0;  // since the capture's first packet
    std::size_t connection = 0;
    Kind kind = Kind::Open;
    std::string bytes;
};

struct Capture {
    std::vector<CapturedConnection> connections;
    std::vector<CaptureEvent> events;  // in the capture's order
};

// Thrown for a file that cannot be read as a capture, a link type not listed above, or a
// capture that does not hold what a device sent whole: a packet its snap
// length cut, segments out of order, or bytes missing from a stream (a gap
// in the sequence numbers, or bytes the other side acknowledged that are
// not in it). The message names the file and the reason.
struct CaptureError : std::runtime_error {
    explicit CaptureError(Refusal why) : std::runtime_error(refusalText(why)), refusal(std::move(why)) {}
    Refusal refusal;  // what() words it
};

Capture readCapture(const std::string &path, int consolePort);
