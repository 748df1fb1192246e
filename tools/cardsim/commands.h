// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "options.h"

// Each returns the process exit status.
int runReport(const SimulatorOptions &options);
int runListen(const SimulatorOptions &options);
int runLoad(const SimulatorOptions &options);
int runReplay(const SimulatorOptions &options);

inline constexpr int exitApproved = 0;
inline constexpr int exitRejected = 1;
inline constexpr int exitDifferent = 1;  // replay: the console answered otherwise
inline constexpr int exitOther = 2;
// report: an answer a device could not take: a wrong check value or device
// ID, or a frame cut short.
inline constexpr int exitMalformed = 3;
// Any command: the system ran out of descriptors, memory or local ports,
// which says nothing of the console.
inline constexpr int exitResources = 4;
