// SPDX-License-Identifier: GPL-3.0-or-later
#include "chatter.h"

#include "expected_reply.h"
#include "frame.h"

#include <algorithm>

// Plays devices that are owed no answer: act() opens connections through the pool, picks one at
// random and has it send, close or stay idle. The pool owns the connections and m_devices holds
// bare pointers, so a closed one must leave the list at once. discardReplies() counts whatever
// reached the inboxes as unexpected.
void Chatter::act(int devices, const std::function<std::string()> &nextAddress)
{
    while (int(m_devices.size()) < devices && m_random.chance(0.3)) {
        if (Connection *c = m_pool.open(nextAddress()))
            m_devices.push_back(c);
    }
    if (m_devices.empty())
        return;
    Connection *c = m_devices[std::size_t(m_random.between(0, int(m_devices.size()) - 1))];
    // Draws 7 to 9 close one time in five, so a turn closes a device with probability 0.3 * 0.2 =
    // 0.06; a burst has 0.1 * 0.1 = 0.01.
    switch (m_random.between(0, 9)) {
    case 0:
    case 1:
    case 2: m_pool.send(c, m_random.bytesWithoutReportLength(std::size_t(m_random.between(1, 200)))); break;
    case 3: m_pool.sendUrgent(c); break;
    case 4:
        if (m_random.chance(0.1))
            m_pool.send(c, m_random.bytesWithoutReportLength(std::size_t(m_random.between(2000, 64000))));
        break;
    case 5: sendSplitReport(c); break;
    case 6: sendMergedReports(c); break;
    default:
        if (m_random.chance(0.2)) {
            m_pool.close(c);
            m_devices.erase(std::find(m_devices.begin(), m_devices.end(), c));
        }
    }
}

void Chatter::closeAll()
{
    for (Connection *c : m_devices)
        m_pool.close(c);
    m_devices.clear();
}

void Chatter::discardReplies()
{
    for (Connection *c : m_devices) {
        if (!c->inbox.empty()) {
            m_answers.unexpectedBytes += int(c->inbox.size());
            c->inbox.clear();
        }
    }
}

// A report the console never answers (command B1), split over two sends.
void Chatter::sendSplitReport(Connection *c)
{
    const std::string id = "0" + twoHexDigits(m_random.between(0, 15)).substr(1);
    std::string noAnswer = buildCardReportFrame(id, "1111122222");
    noAnswer[4] = 'B';
    // The frame has 18 bytes, so a cut from 1 to 17 leaves neither part empty.
    const std::size_t cut = std::size_t(m_random.between(1, 17));
    m_pool.send(c, noAnswer.substr(0, cut));
    m_pool.send(c, noAnswer.substr(cut));
}

// Two reports the console never answers (command C1) merged into one send.
void Chatter::sendMergedReports(Connection *c)
{
    std::string two = buildCardReportFrame("0A", "3333344444") + buildCardReportFrame("0B", "5555566666");
    // The second frame starts at 18, which puts its command at 18 + 4 = 22.
    two[4] = two[22] = 'C';
    m_pool.send(c, two);
}
