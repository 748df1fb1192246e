// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which lines of a log a filtered view shows: every condition set must hold.
// A device's lines are the frames received from or sent to its address and
// the text lines about it: those the session tied to its connection (its
// connect, disconnect, error and fault lines), and those without an origin
// that name its address (its card lines, whose log keeps no origin). Events
// are the lines the console wrote that are not frames; the operator's own
// typed lines are neither. A bad frame is one, received or sent, that the
// frame description finds wrong: no STX, too short, a length byte that
// disagrees with the bytes, or a wrong check value.

#include "log_line.h"

#include <QString>

struct LineFilter {
    enum class Kind { All, Received, Sent, Events };
    Kind kind = Kind::All;
    QString address;             // only this device's lines; empty: any device's
    bool badFramesOnly = false;  // only bad frames

    static LineFilter device(const QString &address) { return {Kind::All, address, false}; }

    // Lets every line through: no filter at all.
    bool isEmpty() const { return kind == Kind::All && address.isEmpty() && !badFramesOnly; }
    bool accepts(const LogLine &line) const;
    // What the view says it shows, in the language installed: "127.0.0.1",
    // "Received Frames", "127.0.0.1, Bad Sent Frames", ...
    QString description() const;
    bool operator==(const LineFilter &) const = default;
};

// The device address a line is about: its origin, or for a text line without
// one the first dotted-decimal address it names; empty if none.
QString lineAddress(const LogLine &line);

// Whether `text` names `address` as a whole (not as the start of
// "127.0.0.10" or the end of "1127.0.0.1").
bool namesAddress(QStringView text, QStringView address);

// Whether a line is a frame the frame description finds wrong.
bool isBadFrame(const LogLine &line);
