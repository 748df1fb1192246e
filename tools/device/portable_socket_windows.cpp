// SPDX-License-Identifier: GPL-3.0-or-later
// The device side on Winsock. Standard input cannot be polled beside
// sockets on Windows: on first use a thread reads it and passes what it
// reads through a loopback connection, whose far end poll() and
// readStandardInput() use in its place.
#include "portable_socket.h"

#include <windows.h>

#include <thread>
#include <vector>

namespace portable {

namespace {

// Winsock for as long as the program runs.
struct Library {
    // Runs while globals are initialised, so Winsock is up before main() opens a socket. Globals
    // in other source files have no guaranteed order against it.
    Library()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
} library;

SOCKET toSocket(int fd)
{
    // Going through unsigned keeps a value with its top bit set from being sign-extended into a
    // different 64-bit SOCKET.
    return SOCKET(unsigned(fd));
}

// The reading end of standard input's stand-in, made on first use.
SOCKET standardInputSocket()
{
    // A static local, so the connection and its thread are made once even when several threads ask
    // first at the same time.
    static const SOCKET reading = [] {
        const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // The port stays 0, so the system picks one at bind, and getsockname() reads it back for
        // the connect.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        // The connect completes against the listen backlog, which is why one thread can connect
        // first and accept afterwards without waiting on itself.
        const SOCKET writing = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ::connect(writing, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        const SOCKET accepted = ::accept(listener, nullptr, nullptr);
        ::closesocket(listener);
        // Detached because ReadFile can block for as long as nobody types, and a join would hold
        // up the exit. The thread has its own copy of the handle and closes it.
        std::thread([writing] {
            const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
            char piece[16 * 1024];
            DWORD got = 0;
            // At end of input or on a failed read the loop ends, and the shutdown after it lets
            // the reading end see 0 once the bytes already sent are taken.
            while (::ReadFile(input, piece, sizeof piece, &got, nullptr) && got > 0) {
                if (::send(writing, piece, int(got), 0) != int(got))
                    break;
            }
            ::shutdown(writing, SD_SEND);
            ::closesocket(writing);
        }).detach();
        return accepted;
    }();
    return reading;
}

}  // namespace

int lastError()
{
    return ::WSAGetLastError();
}

bool wouldBlock(int error)
{
    return error == WSAEWOULDBLOCK;
}

bool interrupted(int error)
{
    return error == WSAEINTR;
}

bool connectInProgress(int error)
{
    // A non-blocking connect under way reports WSAEWOULDBLOCK here, so the same code also
    // satisfies wouldBlock().
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}

bool noLocalPortLeft(int error)
{
    return error == WSAEADDRNOTAVAIL;
}

bool outOfResources(int error)
{
    return error == WSAEMFILE || error == WSAENOBUFS;
}

std::string errorText(int error)
{
    char *message = nullptr;
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, DWORD(error), 0, reinterpret_cast<char *>(&message), 0, nullptr);
    // FormatMessage returns 0 for a code it has no text for; code 12345 without a text would read
    // "error 12345 (12345)".
    std::string text = length && message ? std::string(message, length) : "error " + std::to_string(error);
    ::LocalFree(message);
    // System messages usually end in a period and a line break, which would break up a one-line
    // reason.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text + " (" + std::to_string(error) + ")";
}

int openStreamSocket(bool nonBlocking)
{
    const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return -1;
    // The socket starts out blocking, and the mode is set in a second call.
    u_long mode = nonBlocking ? 1 : 0;
    ::ioctlsocket(socket, FIONBIO, &mode);
    return int(socket);
}

int poll(PollEntry *entries, std::size_t count, int timeoutMs)
{
    // WSAPoll refuses an empty array, so the wait is a plain sleep. A negative timeout returns at
    // once here instead of waiting without end.
    if (count == 0) {
        ::Sleep(DWORD(timeoutMs < 0 ? 0 : timeoutMs));
        return 0;
    }
    std::vector<WSAPOLLFD> asked(count);
    for (std::size_t i = 0; i < count; ++i) {
        const SOCKET socket = entries[i].fd == standardInput ? standardInputSocket() : toSocket(entries[i].fd);
        // WSAPoll fails on request flags it does not support. The mask reduces POLLIN to
        // POLLRDNORM; hang-ups and errors are reported unasked.
        asked[i] = WSAPOLLFD{socket, short(entries[i].events & (POLLRDNORM | POLLWRNORM)), 0};
    }
    const int ready = ::WSAPoll(asked.data(), ULONG(count), timeoutMs);
    for (std::size_t i = 0; i < count; ++i)
        entries[i].revents = asked[i].revents;
    return ready;
}

std::ptrdiff_t send(int fd, const char *bytes, std::size_t size)
{
    // Winsock takes an int length, so the cap keeps a huge size from turning negative. A 3 GiB
    // request passes at most 1 GiB, and the caller sees the shorter count.
    return ::send(toSocket(fd), bytes, int(std::min<std::size_t>(size, 1u << 30)), 0);
}

std::ptrdiff_t receive(int fd, char *buffer, std::size_t size)
{
    return ::recv(toSocket(fd), buffer, int(std::min<std::size_t>(size, 1u << 30)), 0);
}

std::ptrdiff_t readStandardInput(char *buffer, std::size_t size)
{
    return ::recv(standardInputSocket(), buffer, int(std::min<std::size_t>(size, 1u << 30)), 0);
}

void setAbortiveClose(int fd)
{
    const linger abortive = {1, 0};
    ::setsockopt(toSocket(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abortive), sizeof abortive);
}

void closeSocket(int fd)
{
    ::closesocket(toSocket(fd));
}

long openFileLimit()
{
    return -1;
}

}  // namespace portable
