#pragma once
// Which lines of a log a filtered view shows. A device's lines are the
// frames received from or sent to its address and the text lines that name
// it (its "Client Connected" line, its card lines): text lines carry no
// origin, so the address written in them is what ties them to the device.
// Events are the lines the console wrote that are not frames; the operator's
// own typed lines are neither.

#include "log_line.h"

#include <QString>

struct LineFilter {
    enum class Kind { Device, Received, Sent, Events };
    Kind kind = Kind::Events;
    QString address;  // for Device

    bool accepts(const LogLine &line) const;
    // What the view says it shows: "127.0.0.1", "Received Frames", ...
    QString description() const;
    bool operator==(const LineFilter &) const = default;
};

// The device address a line is about: a frame's origin, or the first
// dotted-decimal address a text line names; empty if none.
QString lineAddress(const LogLine &line);

// Whether `text` names `address` as a whole (not as the start of
// "127.0.0.10" or the end of "1127.0.0.1").
bool namesAddress(QStringView text, QStringView address);
