#pragma once
// What a soak run is told on its command line, and the card it approves.

#include <string>

struct SoakOptions {
    std::string console;  // the cardconsole program
    int seconds = 120;
    int devices = 300;
    double memorySlackMb = 5;
    std::string approvedCard = "1234567890";
};
