// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_link.h"

#include "portable_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace {

// Drives one IPv4 TCP connection by trying an operation, waiting until the socket is ready, and
// trying again. connectTo, sendAll and receive all wait through waitFor, which can run a caller's
// idle function meanwhile. drainInto does the reading for both takeAvailable and receive, and
// notes when the peer is gone, which ends receive's loop. Failures to connect or send are thrown,
// while a failed read only counts as a closed peer. One object owns the descriptor, and -1 stands
// for none.
constexpr int pollSliceMs = 5;

// The error number travels on only in ResourceExhausted, where the replay compares it with EMFILE;
// other failures keep just the text.
[[noreturn]] void fail(const std::string &what, int error)
{
    const std::string message = what + ": " + portable::errorText(error);
    if (portable::outOfResources(error))
        throw ResourceExhausted(message, error);
    throw std::runtime_error(message);
}

// Uses the first IPv4 answer; the port is filled in afterwards because the lookup is given no
// service.
sockaddr_in resolve(const std::string &host, int port)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *answers = nullptr;
    if (const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &answers); error || !answers)
        throw std::runtime_error("cannot resolve host " + host + ": " + ::gai_strerror(error));
    sockaddr_in address;
    std::memcpy(&address, answers->ai_addr, sizeof address);
    ::freeaddrinfo(answers);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

}  // namespace

DeviceLink DeviceLink::connectTo(const std::string &host, int port, const std::string &sourceAddress,
                                 std::chrono::milliseconds timeout, const Idle &idle)
{
    const sockaddr_in target = resolve(host, port);
    // The link owns the socket from here, so every throw below closes it through the destructor.
    DeviceLink link(portable::openStreamSocket());
    if (link.m_fd < 0)
        fail("cannot create socket", portable::lastError());
    if (!sourceAddress.empty()) {
        // The port stays 0, which lets the system choose a local one.
        sockaddr_in source = {};
        source.sin_family = AF_INET;
        if (::inet_pton(AF_INET, sourceAddress.c_str(), &source.sin_addr) != 1)
            throw std::runtime_error("not an IPv4 source address: " + sourceAddress);
        if (::bind(link.m_fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) < 0)
            fail("cannot bind source address " + sourceAddress, portable::lastError());
    }
    const std::string where = host + ":" + std::to_string(port);
    if (::connect(link.m_fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) < 0) {
        const int refusal = portable::lastError();
        // From connect (not from bind): no local port is left for it.
        if (portable::noLocalPortLeft(refusal))
            throw ResourceExhausted("cannot connect to " + where + ": " + portable::errorText(refusal), refusal);
        if (!portable::connectInProgress(refusal))
            fail("cannot connect to " + where, refusal);
        if (!link.waitFor(POLLOUT, Clock::now() + timeout, idle))
            throw std::runtime_error("cannot connect to " + where + ": timed out");
        // Writable only means the attempt is over; SO_ERROR tells whether it succeeded or, say,
        // was refused.
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(link.m_fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length);
        if (error)
            fail("cannot connect to " + where, error);
    }
    return link;
}

// The source is left with -1, so its destructor closes nothing.
DeviceLink::DeviceLink(DeviceLink &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_peerClosed(other.m_peerClosed)
{
}

DeviceLink &DeviceLink::operator=(DeviceLink &&other) noexcept
{
    if (this != &other) {
        // The socket held so far would leak if it were overwritten unclosed.
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_peerClosed = other.m_peerClosed;
    }
    return *this;
}

DeviceLink::~DeviceLink()
{
    close();
}

bool DeviceLink::waitFor(short events, Clock::time_point deadline, const Idle &idle)
{
    for (;;) {
        portable::PollEntry entry = {m_fd, events, 0};
        // With an idle function, poll returns at once and the pause comes after idle; without one,
        // poll itself waits in 5 ms slices, so a deadline may be overrun by about a slice.
        const int ready = portable::poll(&entry, 1, idle ? 0 : pollSliceMs);
        // Errors and hang-ups count as ready too; the caller's next socket call finds out which it
        // was.
        if (ready > 0)
            return true;
        if (Clock::now() >= deadline)
            return false;
        if (idle) {
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

void DeviceLink::send(std::string_view bytes, const Idle &idle)
{
    sendAll(bytes, std::chrono::milliseconds::zero(), idle);
}

void DeviceLink::send(std::string_view bytes, std::chrono::milliseconds stallLimit, const Idle &idle)
{
    // Raised to at least 1 ms, because sendAll takes zero as no limit.
    sendAll(bytes, std::max(stallLimit, std::chrono::milliseconds(1)), idle);
}

// A zero stallLimit waits as long as it takes.
void DeviceLink::sendAll(std::string_view bytes, std::chrono::milliseconds stallLimit, const Idle &idle)
{
    while (!bytes.empty()) {
        const std::ptrdiff_t sent = portable::send(m_fd, bytes.data(), bytes.size());
        const int error = sent < 0 ? portable::lastError() : 0;
        if (sent > 0) {
            bytes.remove_prefix(std::size_t(sent));
        } else if (sent < 0 && portable::wouldBlock(error)) {
            // Set anew at each stall, so it limits the silence and not the whole send: with 1000
            // ms, a peer that takes some bytes every 900 ms never times out.
            const auto deadline = stallLimit.count() ? Clock::now() + stallLimit : Clock::time_point::max();
            if (!waitFor(POLLOUT, deadline, idle))
                throw std::runtime_error("cannot send: the peer took no byte for " + std::to_string(stallLimit.count())
                                         + " ms (" + std::to_string(bytes.size()) + " bytes left)");
        } else if (sent < 0 && !portable::interrupted(error)) {
            fail("cannot send", error);
        }
    }
}

void DeviceLink::drainInto(std::string &buffer, std::size_t limit)
{
    char chunk[4096];
    for (std::size_t taken = 0; taken < limit;) {
        // Never asks for more than the limit leaves: with a limit of 5000, a full chunk of 4096 is
        // followed by a request for 904.
        const std::ptrdiff_t received = portable::receive(m_fd, chunk, std::min(sizeof chunk, limit - taken));
        if (received > 0) {
            buffer.append(chunk, std::size_t(received));
            taken += std::size_t(received);
            continue;
        }
        const int error = received < 0 ? portable::lastError() : 0;
        // An orderly end and a real error are treated alike; bytes read before either stay in the
        // buffer.
        if (received == 0 || (!portable::interrupted(error) && !portable::wouldBlock(error)))
            m_peerClosed = true;
        if (received < 0 && portable::interrupted(error))
            continue;
        return;
    }
}

std::string DeviceLink::takeAvailable()
{
    std::string buffer;
    if (m_fd >= 0)
        drainInto(buffer, readLimit);
    return buffer;
}

// May return more than count, since each turn takes what is waiting up to readLimit, or fewer when
// time runs out or the peer closes.
std::string DeviceLink::receive(std::size_t count, std::chrono::milliseconds timeout, const Idle &idle)
{
    std::string buffer;
    const auto deadline = Clock::now() + timeout;
    while (m_fd >= 0 && buffer.size() < count && !m_peerClosed) {
        if (!waitFor(POLLIN, deadline, idle))
            break;
        drainInto(buffer, readLimit);
    }
    return buffer;
}

void DeviceLink::reset()
{
    if (m_fd < 0)
        return;
    // Has to come before close, which gives the descriptor up.
    portable::setAbortiveClose(m_fd);
    close();
}

void DeviceLink::close()
{
    if (m_fd >= 0)
        portable::closeSocket(m_fd);
    // Makes a second close harmless, such as the destructor's after reset.
    m_fd = -1;
}
