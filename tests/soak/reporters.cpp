// SPDX-License-Identifier: GPL-3.0-or-later
#include "reporters.h"

#include "expected_reply.h"
#include "frame.h"

#include <algorithm>

using namespace std::chrono_literals;

// Keeps up to twelve devices reporting cards and matches what comes back against a queue of owed
// replies per device. serve(), called each turn, collects answers, then sends the reports that are
// due. To finish, stopReporting() comes first, so that nothing new is owed and the first two
// devices collect as well; giveUpWaiting() then writes off the rest, and closeAll() hands the
// connections to the pool for closing.
void Reporters::connect()
{
    for (int i = 0; i < 12; ++i) {
        Reporter r;
        r.connection = m_pool.open("127.3.0." + std::to_string(i + 1));
        r.id = twoHexDigits(i + 1);
        r.reads = i >= 2;
        r.nextReport = Clock::now() + std::chrono::milliseconds(m_random.between(100, 3000));
        if (r.connection)
            m_reporters.push_back(r);
    }
}

void Reporters::serve()
{
    const auto now = Clock::now();
    for (Reporter &r : m_reporters) {
        if (r.reads)
            collectAnswers(r);
        // A collecting device has one report open at a time; the first two go on sending, and
        // their owed replies queue up.
        const bool waiting = r.reads && !r.expected.empty();
        if (m_stopped || m_paused || waiting || now < r.nextReport)
            continue;
        const bool approve = m_random.chance(0.5);
        const std::string card = approve ? m_approvedCard : "99999" + std::to_string(m_random.between(10000, 99999));
        m_pool.send(r.connection, buildCardReportFrame(r.id, card));
        r.expected.push_back(expectedReply(r.id, approve));
        r.lastReport = now;
        // About three answers a second from all of them: each answer is
        // followed by the console's 200 ms pause.
        r.nextReport = now + std::chrono::milliseconds(m_random.between(2500, 5500));
        ++m_answers.reports;
    }
}

void Reporters::stopReporting()
{
    m_stopped = true;
    for (Reporter &r : m_reporters)
        r.reads = true;
}

bool Reporters::allAnswered() const
{
    return std::all_of(m_reporters.begin(), m_reporters.end(), [](const Reporter &r) { return r.expected.empty(); });
}

void Reporters::giveUpWaiting()
{
    for (Reporter &r : m_reporters) {
        collectAnswers(r);
        m_answers.missing += int(r.expected.size());
        r.expected.clear();
    }
}

void Reporters::closeAll()
{
    for (Reporter &r : m_reporters)
        m_pool.close(r.connection);
    m_reporters.clear();
}

// Answers owed are compared in order; what arrives beyond them is wrong.
void Reporters::collectAnswers(Reporter &r)
{
    std::string &inbox = r.connection->inbox;
    inbox += r.connection->link->takeAvailable();
    // Takes whole replies only: with an 8-byte reply owed and 11 bytes in the inbox, one is
    // compared and 3 stay. If nothing more is owed, those 3 count as unexpected below.
    while (!r.expected.empty() && inbox.size() >= r.expected.front().size()) {
        const std::string got = inbox.substr(0, r.expected.front().size());
        inbox.erase(0, got.size());
        ++(got == r.expected.front() ? m_answers.answered : m_answers.wrong);
        r.expected.erase(r.expected.begin());
    }
    if (r.expected.empty() && !inbox.empty()) {
        m_answers.unexpectedBytes += int(inbox.size());
        inbox.clear();
    }
    // The 30 s run from the newest report, not from the oldest reply owed. Once written off, a
    // late answer no longer finds its entry here.
    if (!r.expected.empty() && r.reads && Clock::now() - r.lastReport > 30s) {
        m_answers.missing += int(r.expected.size());
        r.expected.clear();
    }
}
