// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The headless console under soak, with what it writes counted as it comes:
// the bytes its "Re:" lines show (and their sum), whether it listens yet, and
// everything it says on standard error.

#include "child_process.h"

#include <cstdint>
#include <string>
#include <string_view>

class ConsoleProcess {
public:
    bool start(const std::string &program, int port, const std::string &approvedCard);

    ChildProcess &process() { return m_process; }
    int outFd() const { return m_process.outFd(); }
    int errFd() const { return m_process.errFd(); }

    // Reads what the console wrote; whole lines of standard output are counted.
    void drain();

    bool listening() const { return m_listening; }
    std::uint64_t receivedBytes() const { return m_receivedBytes; }
    std::uint64_t receivedSum() const { return m_receivedSum; }
    const std::string &errors() const { return m_errors; }

private:
    void countLine(std::string_view line);

    ChildProcess m_process;
    bool m_listening = false;
    std::string m_partial, m_errors;
    std::uint64_t m_receivedBytes = 0, m_receivedSum = 0;
};
