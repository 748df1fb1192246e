// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test devices on real loopback connections. Every wait keeps the event loop
// turning, because the console under test lives on this same thread.

#include "device_link.h"
#include "free_port.h"
#include "portable_socket.h"
#include "support/wire.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTest>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace loopback {

using namespace std::chrono_literals;

inline void turnEventLoop()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline DeviceLink connectDevice(int port, const std::string &sourceAddress = "127.0.0.1")
{
    return DeviceLink::connectTo("127.0.0.1", port, sourceAddress, 5s, turnEventLoop);
}

// What is left of a limit that several waits share, for the next of them.
inline std::chrono::milliseconds leftOf(const QDeadlineTimer &deadline)
{
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

inline std::string receive(DeviceLink &device, std::size_t count, std::chrono::milliseconds timeout = 5s)
{
    return device.receive(count, timeout, turnEventLoop);
}

// Sends every byte, keeping `idle` running, but gives up once the console has
// taken no byte for `stallLimit`: returns why, or nothing when all went.
inline QString sendUnlessStalled(DeviceLink &device, std::string_view bytes, std::chrono::milliseconds stallLimit,
                                 const DeviceLink::Idle &idle = turnEventLoop)
{
    try {
        device.send(bytes, stallLimit, idle);
        return {};
    } catch (const std::runtime_error &problem) {
        return QString::fromStdString(problem.what());
    }
}

// The one free-port helper, for tests that must type a port into the window
// (which refuses 0) or start a console process on one.
using ::freePort;

// A socket that holds a port in the listening state, so binding it fails.
class PortBlocker {
public:
    PortBlocker()
    {
        m_fd = portable::openStreamSocket(false);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_fd, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~PortBlocker() { portable::closeSocket(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace loopback
