// SPDX-License-Identifier: GPL-3.0-or-later
#include "child_process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

// A child still running is killed and then reaped, so it leaves no zombie behind. hasExited runs
// first because a pid that was already reaped may belong to another process by now.
ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !hasExited()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // A descriptor stays -1 when start made no pipe for it.
    for (int fd : {m_out, m_err, m_in}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool ChildProcess::start(const std::vector<std::string> &argv, Output output, Input input)
{
    int out[2] = {-1, -1}, err[2], in[2] = {-1, -1};
    // Close-on-exec covers both ends of each pipe. The dup2 copies below lose the flag, so the new
    // program keeps only descriptors 0 to 2, and a child started later does not inherit an end
    // that would hold back this one's end-of-file.
    if ((output == Output::Pipe && ::pipe2(out, O_CLOEXEC) < 0) || ::pipe2(err, O_CLOEXEC) < 0
        || (input == Input::Pipe && ::pipe2(in, O_CLOEXEC) < 0))
        return false;
    m_pid = ::fork();
    if (m_pid == 0) {
        if (input == Input::Pipe)
            ::dup2(in[0], STDIN_FILENO);
        const int stdoutTarget = output == Output::Pipe ? out[1] : ::open("/dev/null", O_WRONLY);
        ::dup2(stdoutTarget, STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // The pointers borrow the strings in argv, which stay alive until execv replaces the
        // process image.
        std::vector<char *> arguments;
        for (const std::string &argument : argv)
            arguments.push_back(const_cast<char *>(argument.c_str()));
        // execv finds the end of the list by this null pointer. It does not search PATH, so
        // argv[0] must be a usable path.
        arguments.push_back(nullptr);
        ::execv(arguments[0], arguments.data());
        // Reached only when execv failed. The message goes into the error pipe and the parent sees
        // exit code 127, although start has returned true. _exit keeps the forked copy from
        // running the parent's exit handlers or flushing its stdio buffers.
        std::perror(arguments[0]);
        ::_exit(127);
    }
    // The parent gives up its write end; while it held one, reading would never reach end-of-file.
    if (output == Output::Pipe) {
        ::close(out[1]);
        m_out = out[0];
        ::fcntl(m_out, F_SETFL, O_NONBLOCK);
        ::fcntl(m_out, F_SETPIPE_SZ, 1 << 20);
    }
    if (input == Input::Pipe) {
        ::close(in[0]);
        m_in = in[1];
    }
    ::close(err[1]);
    m_err = err[0];
    ::fcntl(m_err, F_SETFL, O_NONBLOCK);
    return m_pid > 0;
}

// The input pipe stays blocking, so a full pipe makes this wait for the child to read. A write may
// take only part of the text, and the loop goes on with the rest.
bool ChildProcess::writeInput(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t wrote = ::write(m_in, text.data(), text.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        text.remove_prefix(std::size_t(wrote));
    }
    return true;
}

void ChildProcess::drainInto(std::string &out, std::string &err)
{
    char chunk[65536];
    if (m_out >= 0) {
        // The pipe is non-blocking, so the loop ends on an empty pipe (-1) as well as on
        // end-of-file (0).
        for (ssize_t got; (got = ::read(m_out, chunk, sizeof chunk)) > 0;)
            out.append(chunk, std::size_t(got));
    }
    for (ssize_t got; (got = ::read(m_err, chunk, sizeof chunk)) > 0;)
        err.append(chunk, std::size_t(got));
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    for (;;) {
        // Buffered lines are served before the timeout is looked at. With "ab\ncd" buffered, "ab"
        // is returned and "cd" waits for the rest of its line.
        if (const auto newline = m_lineBuffer.find('\n'); newline != std::string::npos) {
            std::string line = m_lineBuffer.substr(0, newline);
            m_lineBuffer.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0 || hasExited())
            return std::nullopt;
        // Waiting at most 50 ms at a time lets the loop notice an exit and empty the error pipe,
        // which this poll does not watch and on which the child could otherwise block.
        pollfd watched = {m_out, POLLIN, 0};
        ::poll(&watched, 1, int(std::min<long long>(left.count(), 50)));
        drainInto(m_lineBuffer, m_errors);
    }
}

double ChildProcess::residentMb() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The kernel gives this figure in kB: "VmRSS: 20480 kB" becomes 20.0, as stod skips the
        // blanks and stops at the unit. The result is -1 when there is no such line.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return -1;
}

double ChildProcess::cpuSeconds() const
{
    std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
    const std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the program name in parentheses and may itself hold blanks or
    // parentheses, so counting starts after the last ')'. The first word read there is field 3,
    // and user and system time are fields 14 and 15, in clock ticks.
    std::istringstream fields(content.substr(content.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

std::uint64_t ChildProcess::cpuNanoseconds() const
{
    std::ifstream schedstat("/proc/" + std::to_string(m_pid) + "/schedstat");
    // Stays 0 when the file cannot be opened.
    std::uint64_t onCpu = 0;
    schedstat >> onCpu;
    return onCpu;
}

long ChildProcess::openDescriptors() const
{
    std::error_code error;
    long count = 0;
    // The error_code forms do not throw, so a process that has gone gives -1 instead of an
    // exception.
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return error ? -1 : count;
}

std::optional<std::chrono::milliseconds> ChildProcess::terminate(std::chrono::milliseconds limit, int &status,
                                                                 const std::function<void()> &whileWaiting)
{
    const auto start = Clock::now();
    ::kill(m_pid, SIGTERM);
    // Polling goes on for four seconds past the limit, so the time returned can exceed it: with a
    // limit of 2 s, an exit after 3 s is still reported as about 3000 ms.
    while (Clock::now() - start < limit + std::chrono::seconds(4)) {
        if (whileWaiting)
            whileWaiting();
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The pid is reaped now, so hasExited and the destructor must not use it again.
            m_exited = true;
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The child is still running here; the destructor kills it.
    return std::nullopt;
}

// Reaps the child when it has ended and drops the exit status; only terminate hands one out.
bool ChildProcess::hasExited()
{
    int status = 0;
    if (!m_exited && m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_exited = true;
    return m_exited;
}
