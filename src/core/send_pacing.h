// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How framed sends are paced. The console's own way (Global) pauses the
// whole console after every framed send; Device keeps the same spacing per
// connection and never blocks, for rigs with more devices than five answers
// a second can serve. Chosen once, at start.

#include <QString>

#include <chrono>
#include <optional>

enum class SendPacing { Global, Device };

// The pause after a framed send, and the least time between two frames to
// one device when pacing per device.
inline constexpr std::chrono::milliseconds sendPacingInterval{200};

// The names the command line takes: "global" and "device".
inline QString sendPacingName(SendPacing pacing)
{
    return pacing == SendPacing::Device ? QStringLiteral("device") : QStringLiteral("global");
}

inline std::optional<SendPacing> sendPacingFromName(const QString &name)
{
    if (name == QLatin1String("global"))
        return SendPacing::Global;
    if (name == QLatin1String("device"))
        return SendPacing::Device;
    return std::nullopt;
}
