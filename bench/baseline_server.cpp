// SPDX-License-Identifier: GPL-3.0-or-later
// The least a server can do for the wire benchmarks, to measure the console
// against in the same run: one thread, one epoll descriptor, no toolkit.
//   baseline_server --port P answer            the minimal server of b1: answers
//                                              18 bytes with 8 at once (the
//                                              approval, the device's ID), nothing more
//   baseline_server --port P hexdump --expect-bytes N
//                                              reads and hex-formats; prints
//                                              "received <bytes> <ms>" per N
#include "card_report.h"
#include "frame.h"
#include "hex.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

int main(int argc, char *argv[])
{
    int port = 0;
    long long expectBytes = 0;
    bool answer = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--port") && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--expect-bytes") && i + 1 < argc)
            expectBytes = std::atoll(argv[++i]);
        else if (!std::strcmp(argv[i], "answer"))
            answer = true;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0
        || ::listen(listener, SOMAXCONN) < 0) {
        std::perror("baseline_server");
        return 1;
    }
    const int epoll = ::epoll_create1(0);
    epoll_event interest{};
    interest.events = EPOLLIN;
    interest.data.fd = listener;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &interest);
    std::printf("ready\n");
    std::fflush(stdout);

    std::unordered_map<int, std::string> pending;  // partial reports, answer mode
    char buffer[1024];
    std::string hex(sizeof buffer * hexDumpCharsPerByte, ' ');
    long long received = 0;
    auto firstByte = std::chrono::steady_clock::now();
    epoll_event ready[64];
    for (;;) {
        const int count = ::epoll_wait(epoll, ready, 64, -1);
        for (int i = 0; i < count; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == listener) {
                for (int client; (client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                    interest.data.fd = client;
                    ::epoll_ctl(epoll, EPOLL_CTL_ADD, client, &interest);
                }
                continue;
            }
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ::close(fd);
                pending.erase(fd);
                continue;
            }
            if (answer) {
                std::string &report = pending[fd];
                report.append(buffer, std::size_t(got));
                // The approval, with the reporting device's ID, as the console
                // answers a matching card.
                for (; report.size() >= CardReportLayout::frameSize; report.erase(0, CardReportLayout::frameSize)) {
                    const Frame approve = buildApproveFrame(report[2], report[3]);
                    (void)!::send(fd, approve.data(), approve.size(), MSG_NOSIGNAL);
                }
                continue;
            }
            if (received == 0)
                firstByte = std::chrono::steady_clock::now();
            writeHexDumpText(std::string_view(buffer, std::size_t(got)), hex.data());
            received += got;
            if (expectBytes > 0 && received >= expectBytes) {
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - firstByte).count();
                std::printf("received %lld %.3f %c\n", received, ms, hex[0]);
                std::fflush(stdout);
                received = 0;
            }
        }
    }
}
