// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's socket calls as the listener and its connections make them,
// one set of names for POSIX sockets (socket_calls_posix.cpp) and for
// Winsock (socket_calls_winsock.cpp). Descriptors are ints on both (a
// Windows SOCKET is a kernel handle, whose value fits in 32 bits); a failed
// call returns -1 (or false) and lastError() says why, in the system's own
// numbers (errno, or WSAGetLastError()), which the failure texts show as
// they are. No system header comes in with this one.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace SocketCalls {

// An IPv4 address and port, both in host order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

// The socket library taken for as long as the object lives: Winsock counts
// its start-ups (WSAStartup 2.2 here, WSACleanup at the end); POSIX sockets
// need none.
class LibraryUse {
public:
    LibraryUse();
    // Trivial on POSIX, not on Windows: one declaration for both.
    ~LibraryUse();  // NOLINT(performance-trivially-destructible)
    LibraryUse(const LibraryUse &) = delete;
    LibraryUse &operator=(const LibraryUse &) = delete;

    // False when Winsock did not start: no socket can be made then.
    bool started() const { return m_started; }

private:
    bool m_started = false;
};

int lastError();
bool wouldBlock(int error);
bool interrupted(int error);
// The device gave up between its handshake and our accept: take the next.
bool peerLeftBeforeAccept(int error);
// Out of descriptors, buffers or memory: accepting again at once would spin.
bool resourceShortage(int error);
// The system was short of memory for a moment; the connection still works.
bool leavesConnectionUsable(int error);

// The system's longest listen queue.
int largestListenQueue();

// A non-blocking TCP/IPv4 socket that no child process inherits; -1.
int openStreamSocket();
// What every listener is given before its bind: its port never shared
// with another listener (and, on Linux, taken back at once after a
// restart); urgent bytes in line with the rest, inherited by every
// connection.
void prepareListener(int fd);
bool bind(int fd, Endpoint local);
bool listen(int fd, int queueLength);
// Accepts one waiting connection as a non-blocking socket; -1.
int accept(int fd, Endpoint &peer);
std::optional<Endpoint> localEndpoint(int fd);

// Received bytes, 0 at the peer's orderly close, -1.
int receive(int fd, char *buffer, int size);
// The system already knows the peer reset the connection or closed its
// end (a read has yet to tell); asked without waiting.
bool peerHasGone(int fd);
// Bytes the system took, or -1; never a signal for a peer that left.
std::ptrdiff_t send(int fd, const char *bytes, std::size_t size);
// The next close resets the connection instead of ending it in order.
void setAbortiveClose(int fd);
void close(int fd);

// The descriptor the next accept would get, for systems that hand out the
// lowest free one (so that the listener can keep some for the program);
// 0 where descriptors are not numbered so.
int lowestFreeDescriptor(int openDescriptor);

}  // namespace SocketCalls
