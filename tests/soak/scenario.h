// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The soak itself: the console started, a warm-up, then three phases of
// load (orderly devices whose every byte must show, resets, everything at
// once with connection bursts), then the checks of what is left: CPU at
// rest, a fresh device answered, every report answered once, descriptors
// and memory back, a prompt end on SIGTERM, no sanitizer report.
//
// One thread, one epoll descriptor: the devices, the reporters and the
// console's output pipes all turn in the same loop.

#include "chatter.h"
#include "checks.h"
#include "console_process.h"
#include "device_pool.h"
#include "randomness.h"
#include "reporters.h"
#include "soak_options.h"

#include <chrono>
#include <functional>
#include <string>

class Scenario {
public:
    Scenario(const SoakOptions &options, int port);
    ~Scenario();
    Scenario(const Scenario &) = delete;
    Scenario &operator=(const Scenario &) = delete;

    // The exit status: 0 when every check passed.
    int run();

private:
    void watch(int fd);
    // One turn: whatever is ready, then the reporters' and chatter's bookkeeping.
    void turn(std::chrono::milliseconds wait);
    void spinFor(std::chrono::milliseconds duration);
    bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit);
    void spinWithLoad(std::chrono::milliseconds duration, const std::function<void()> &load);

    void orderlyPhase(std::chrono::milliseconds duration);
    void chatter();
    void resetting();
    void connectionBurst(int count);
    void settleReporters();
    bool freshDeviceAnswered(const std::string &address);
    std::string nextAddress(int block);

    SoakOptions m_options;
    int m_port;
    int m_epoll;
    Randomness m_random;
    ConsoleProcess m_console;
    DevicePool m_pool;
    Answers m_answers;
    Reporters m_reporters;
    Chatter m_chatter;
    Checks m_checks;
    int m_addressCounter = 0;
};
