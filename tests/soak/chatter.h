// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Devices that connect, send every kind of byte (random, urgent, bursts of
// up to 64 KB, reports split over two sends or merged into one, none of
// which the console answers) and close in order. Every byte they send must
// show up in the console's log; whatever comes back to them is unexpected.

#include "device_pool.h"
#include "randomness.h"
#include "reporters.h"

#include <functional>
#include <string>
#include <vector>

class Chatter {
public:
    Chatter(DevicePool &pool, Randomness &random, Answers &answers) : m_pool(pool), m_random(random), m_answers(answers)
    {
    }

    // Now and then tops the chatter up towards `devices`, new devices coming
    // from nextAddress(); then one of them does something.
    void act(int devices, const std::function<std::string()> &nextAddress);
    void closeAll();
    void discardReplies();

private:
    void sendSplitReport(Connection *c);
    void sendMergedReports(Connection *c);

    DevicePool &m_pool;
    Randomness &m_random;
    Answers &m_answers;
    std::vector<Connection *> m_devices;
};
