// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device side of a connection to the console: what a card reader does on
// the wire, for the simulator and the tests. Plain POSIX, no Qt, so a test can
// keep the console's event loop turning while it waits (see Idle).

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// Thrown instead of std::runtime_error when the system, not the peer, ran
// out of something a connection needs: descriptors, buffers or memory, or
// local ports. `error` is the errno value.
struct ResourceExhausted : std::runtime_error {
    ResourceExhausted(const std::string &message, int error) : std::runtime_error(message), error(error) {}
    int error;
};

class DeviceLink {
public:
    // Called between short waits; tests pass the console's event loop here.
    using Idle = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // Connects to host:port, from sourceAddress when one is given (any
    // 127.x.y.z address makes a separate host on loopback). Throws
    // std::runtime_error with a one-line reason (ResourceExhausted when the
    // system has no descriptor, memory or local port left for it).
    static DeviceLink connectTo(const std::string &host, int port, const std::string &sourceAddress,
                                std::chrono::milliseconds timeout, const Idle &idle = {});

    DeviceLink(DeviceLink &&other) noexcept;
    DeviceLink &operator=(DeviceLink &&other) noexcept;
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;
    ~DeviceLink();

    // Sends every byte (waiting, with idle, while the kernel buffer is full).
    void send(std::string_view bytes, const Idle &idle = {});
    // The same, but throws std::runtime_error once the peer has taken no byte
    // for stallLimit: a console that stops reading must not hold us forever.
    void send(std::string_view bytes, std::chrono::milliseconds stallLimit, const Idle &idle = {});

    // What has arrived so far, without waiting, at most readLimit bytes a
    // call: a peer that sends faster than we read cannot keep us in here.
    std::string takeAvailable();
    // Waits until at least count bytes arrived or the timeout passed; returns
    // what arrived (possibly less, possibly up to readLimit more).
    std::string receive(std::size_t count, std::chrono::milliseconds timeout, const Idle &idle = {});

    static constexpr std::size_t readLimit = 64 * 1024;

    // True once the console closed its end (seen while reading).
    bool peerClosed() const { return m_peerClosed; }

    // Ends the connection with a reset instead of an orderly close.
    void reset();
    void close();

    int descriptor() const { return m_fd; }

private:
    explicit DeviceLink(int fd) : m_fd(fd) {}
    bool waitFor(short events, Clock::time_point deadline, const Idle &idle);
    void sendAll(std::string_view bytes, std::chrono::milliseconds stallLimit, const Idle &idle);
    void drainInto(std::string &buffer, std::size_t limit);

    int m_fd = -1;
    bool m_peerClosed = false;
};
