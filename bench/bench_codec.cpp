// SPDX-License-Identifier: GPL-3.0-or-later
// Frame codec throughput, against plain stream-formatting baselines measured
// in the same run.
#include "card_report.h"
#include "frame.h"
#include "frame_reader.h"
#include "hex.h"

#include <chrono>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Work is a template parameter, so the call can be inlined and little but the loop itself is added
// to the figure. The index lets the work vary its input; iterations must be above zero.
template <typename Work>
double nanosecondsPer(long iterations, Work &&work)
{
    const auto start = Clock::now();
    for (long i = 0; i < iterations; ++i)
        work(i);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(iterations);
}

// What a hex dump often looks like when written without care for speed.
std::string streamHexDump(const std::string &bytes)
{
    std::ostringstream out;
    // Unsigned, so 0xFF prints as FF and not as a sign-extended FFFFFFFF. The width applies to one
    // output only and is set again for each byte.
    for (unsigned char byte : bytes)
        out << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << int(byte) << ' ';
    return out.str();
}

// Writes to a volatile must happen, so the measured results count as used.
volatile std::size_t sink;

}  // namespace

int main()
{
    const std::string report = buildCardReportFrame("01", "1234567890");
    std::string kilobyte(1024, '\0');
    // 31 is odd, so the values run through all 256 bytes, four times over in 1024; at i = 9, 279
    // wraps to 0x17.
    for (std::size_t i = 0; i < kilobyte.size(); ++i)
        kilobyte[i] = char(i * 31);

    const double build = nanosecondsPer(2'000'000,
                                        [](long i) { sink = buildApproveFrame('0', char('0' + i % 10)).size(); });
    // The result is dereferenced unchecked, so the report has to remain a frame that decodes.
    const double decode = nanosecondsPer(2'000'000, [&](long) { sink = decodeCardReport(report)->cardNumber.size(); });
    const double dumpReport = nanosecondsPer(1'000'000, [&](long) { sink = hexDumpText(report).size(); });
    const double dumpKilobyte = nanosecondsPer(100'000, [&](long) { sink = hexDumpText(kilobyte).size(); });
    const double streamKilobyte = nanosecondsPer(10'000, [&](long) { sink = streamHexDump(kilobyte).size(); });
    std::string stream;
    for (int i = 0; i < 1000; ++i)
        stream += buildApproveFrame('0', '1');
    // Taking pieces uses the buffer up, so each pass works on a fresh copy, whose cost is part of
    // the figure. Dividing by the 1000 frames turns 50,000 ns a pass into 50 ns a frame.
    const double split = nanosecondsPer(2'000,
                                        [&](long) {
                                            std::string buffer = stream;
                                            while (auto piece = takeNextPiece(buffer))
                                                sink = piece->size();
                                        })
                       / 1000.0;

    std::printf("codec\n");
    std::printf("  build approve frame        %8.1f ns\n", build);
    std::printf("  decode card report         %8.1f ns\n", decode);
    std::printf("  hex dump of a card report  %8.1f ns\n", dumpReport);
    // Bytes per nanosecond times 1000 is MB/s in millions of bytes: 512 ns for 1024 bytes gives
    // 2000.
    std::printf("  hex dump of 1 KiB          %8.1f ns  (%.0f MB/s)\n", dumpKilobyte, 1024.0 / dumpKilobyte * 1000.0);
    std::printf("    stream-formatting dump   %8.1f ns  -> %.1fx faster\n", streamKilobyte,
                streamKilobyte / dumpKilobyte);
    std::printf("  split a stream, per frame  %8.1f ns\n", split);
    return 0;
}
