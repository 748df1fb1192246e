// SPDX-License-Identifier: GPL-3.0-or-later
// The Port and INDEX fields accept what an operator types: any text must be
// read as a number or refused with the field's message, never misread.
#include "failure.h"
#include "number_field.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const int value = readIntegerField(text);
        // Leading spaces never matter, and the plain decimal form of the value
        // reads back to it.
        if (readIntegerField(u' ' + text) != value || readIntegerField(QString::number(value)) != value)
            std::abort();
    } catch (const Failure &failure) {
        if (failure.message() != QStringLiteral("'%1' is not a valid integer value").arg(text))
            std::abort();
    }
    try {
        const int port = readPortField(text);
        if (port < 1 || port > 65535)
            std::abort();
    } catch (const Failure &) {
    }
    return 0;
}
