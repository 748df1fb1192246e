// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few calls in which POSIX sockets and Winsock differ, as the device
// side (the device link, cardsim) makes them: sockets are ints on both, a
// failed call's reason is lastError() (errno, or WSAGetLastError()), and
// poll() takes standard input beside sockets on Windows too, where a thread
// of its own reads it (portable_socket_windows.cpp). Everything else is
// the BSD socket calls both systems have.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socklen_t = int;
inline constexpr int SHUT_WR = SD_SEND;
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <string>

namespace portable {

// A socket and what poll() waits for on it; STDIN_FILENO (0) stands for
// standard input.
struct PollEntry {
    int fd;
    short events;
    short revents;
};
inline constexpr int standardInput = 0;

int lastError();
bool wouldBlock(int error);
bool interrupted(int error);
bool connectInProgress(int error);
bool noLocalPortLeft(int error);
bool outOfResources(int error);
std::string errorText(int error);

// A non-blocking TCP socket no child inherits (blocking: false), or -1.
int openStreamSocket(bool nonBlocking = true);
int poll(PollEntry *entries, std::size_t count, int timeoutMs);
std::ptrdiff_t send(int fd, const char *bytes, std::size_t size);
std::ptrdiff_t receive(int fd, char *buffer, std::size_t size);
// Bytes from standard input, 0 at its end, -1 (lastError()) otherwise.
std::ptrdiff_t readStandardInput(char *buffer, std::size_t size);
void setAbortiveClose(int fd);
void closeSocket(int fd);
// The open-file limit devices count against; -1 where there is none.
long openFileLimit();

}  // namespace portable
