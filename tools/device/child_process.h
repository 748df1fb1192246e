// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A program started by the soak and the benchmarks: its output pipes, and
// what the system says it uses (memory, CPU time, descriptors).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    enum class Output { Pipe, Discard };
    enum class Input { Inherit, Pipe };

    ChildProcess() = default;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess();  // kills it if still running

    // argv[0] is the program. Standard output is a pipe (non-blocking, 1 MiB)
    // or /dev/null; standard error is always a pipe; standard input is this
    // program's own or a pipe that writeInput feeds.
    bool start(const std::vector<std::string> &argv, Output output = Output::Pipe, Input input = Input::Inherit);

    pid_t pid() const { return m_pid; }
    int outFd() const { return m_out; }
    int errFd() const { return m_err; }

    // Writes all of `text` to its standard input (started with Input::Pipe).
    bool writeInput(std::string_view text);

    // Appends whatever the pipes hold now.
    void drainInto(std::string &out, std::string &err);

    // Waits for the next whole line of standard output.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);

    double residentMb() const;
    double cpuSeconds() const;             // user + system, clock-tick resolution
    std::uint64_t cpuNanoseconds() const;  // main thread, from the scheduler
    long openDescriptors() const;

    // SIGTERM, then waits up to `limit` (calling whileWaiting, which should
    // drain the pipes so the program cannot block on them); the time it
    // took, or nothing.
    std::optional<std::chrono::milliseconds> terminate(std::chrono::milliseconds limit, int &status,
                                                       const std::function<void()> &whileWaiting = {});
    bool hasExited();

private:
    pid_t m_pid = -1;
    int m_out = -1, m_err = -1, m_in = -1;
    bool m_exited = false;
    std::string m_lineBuffer, m_errors;
};
