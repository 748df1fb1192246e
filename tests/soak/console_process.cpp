// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_process.h"

// Starts the console and turns its output into counters. drain() passes each finished line to
// countLine() and keeps an unfinished tail in m_partial, so a line that arrives in pieces is
// counted once, when whole.
bool ConsoleProcess::start(const std::string &program, int port, const std::string &approvedCard)
{
    return m_process.start({program, "--headless", "--port", std::to_string(port), "--approved-card", approvedCard});
}

void ConsoleProcess::drain()
{
    m_process.drainInto(m_partial, m_errors);
    std::size_t start = 0;
    for (std::size_t end; (end = m_partial.find('\n', start)) != std::string::npos; start = end + 1)
        countLine(std::string_view(m_partial).substr(start, end - start));
    m_partial.erase(0, start);
}

void ConsoleProcess::countLine(std::string_view line)
{
    static constexpr std::string_view received = "[protocol]      Re: ";
    if (const auto at = line.find(received); at != std::string_view::npos) {
        const std::string_view hex = line.substr(at + received.size());
        // Each byte takes three columns, two digits and a separator: "02 0A" is read at 0 and 3
        // and adds 2 bytes and a sum of 12.
        for (std::size_t i = 0; i + 2 <= hex.size(); i += 3) {
            m_receivedSum += std::stoul(std::string(hex.substr(i, 2)), nullptr, 16);
            ++m_receivedBytes;
        }
    } else if (line.find("[protocol] Listen start") != std::string_view::npos) {
        m_listening = true;
    }
}
