// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Devices that report cards on one connection for the whole run and check
// that each report gets its answer, exactly once and in order. The first
// two stop reading until the end, so their answers wait in the kernel.

#include "device_pool.h"
#include "randomness.h"

#include <chrono>
#include <string>
#include <vector>

// What came back to card reports, from the reporters and from every other
// device that was owed nothing.
struct Answers {
    int reports = 0, answered = 0, wrong = 0, missing = 0, unexpectedBytes = 0;
};

class Reporters {
public:
    using Clock = std::chrono::steady_clock;

    Reporters(DevicePool &pool, Randomness &random, Answers &answers, std::string approvedCard)
        : m_pool(pool), m_random(random), m_answers(answers), m_approvedCard(std::move(approvedCard))
    {
    }

    void connect();
    std::size_t count() const { return m_reporters.size(); }

    // Each turn: takes the answers that came, sends the reports that are due.
    void serve();
    // While paused, or once stopped, no new report is sent.
    void pause(bool paused) { m_paused = paused; }
    void stopReporting();

    bool allAnswered() const;
    // Whatever is still owed counts as missing.
    void giveUpWaiting();
    void closeAll();

private:
    struct Reporter {
        Connection *connection = nullptr;
        std::string id;
        bool reads = true;
        std::vector<std::string> expected;  // replies owed, in order
        Clock::time_point nextReport, lastReport;
    };

    void collectAnswers(Reporter &r);

    DevicePool &m_pool;
    Randomness &m_random;
    Answers &m_answers;
    std::string m_approvedCard;
    std::vector<Reporter> m_reporters;
    bool m_paused = false;
    bool m_stopped = false;
};
