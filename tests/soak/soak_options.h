// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a soak run is told on its command line, and the card it approves.

#include <string>

struct SoakOptions {
    std::string console = CARDCONSOLE_PATH;  // the cardconsole program; this build's unless told
    int seconds = 120;
    int devices = 300;
    double memorySlackMb = 5;
    std::string approvedCard = "1234567890";
};
