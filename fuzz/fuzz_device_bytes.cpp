// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever a device or an operator's hex line sends must be decoded without
// reading past the bytes, and without splitting a stream into anything but
// its own bytes.
#include "card_report.h"
#include "field_text.h"
#include "frame_reader.h"
#include "hex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);

    if (const auto report = decodeCardReport(bytes)) {
        if (report->cardNumber.size() != 10 || report->deviceId.size() != 2)
            std::abort();
        // The card number as a field shows it: everything before its first
        // zero byte, and all of it when there is none, one character a byte.
        const QString shown = fieldText(report->cardNumber);
        const std::size_t firstZero = report->cardNumber.find('\0');
        if (std::size_t(shown.size()) != std::min(firstZero, report->cardNumber.size()))
            std::abort();
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (shown[i].unicode() != static_cast<unsigned char>(report->cardNumber[std::size_t(i)]))
                std::abort();
    }

    std::string stream = bytes, rejoined;
    while (auto piece = takeNextPiece(stream)) {
        if (piece->empty())
            std::abort();  // no progress would loop forever
        rejoined += *piece;
    }
    if (rejoined + stream != bytes)
        std::abort();

    if (const auto parsed = parseHexBytes(bytes)) {
        const std::string dump = hexDumpText(*parsed);
        if (parseHexBytes(dump) != parsed)
            std::abort();
    }
    return 0;
}
