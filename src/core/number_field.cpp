// SPDX-License-Identifier: GPL-3.0-or-later
#include "number_field.h"

#include <QCoreApplication>

namespace {
// The operator's words for each failure; a translation finds them under
// the context "NumberField".
struct Text {
    Q_DECLARE_TR_FUNCTIONS(NumberField)
};
}  // namespace

#include "failure.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// The value of one digit, or nothing when the character is no digit in this base; letters count in
// base 16 alone.
std::optional<int> digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (base == 16 && u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (base == 16 && u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    if (value < 0)
        return std::nullopt;
    return value;
}

// Digits from position start to the end; nullopt unless there is at least one
// digit, every character is a digit, and the magnitude stays within limit.
std::optional<std::uint64_t> readDigits(const QString &text, qsizetype start, int base, std::uint64_t limit)
{
    // Catches a sign or hex prefix with nothing after it, such as "-" or "$".
    if (start >= text.size())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        const auto digit = digitValue(text[i], base);
        if (!digit)
            return std::nullopt;
        magnitude = magnitude * std::uint64_t(base) + std::uint64_t(*digit);
        // Checked after each digit, so the 64-bit product cannot overflow however long the text
        // is.
        if (magnitude > limit)
            return std::nullopt;
    }
    return magnitude;
}

// Needs i inside the text, and sets prefixLength only when it returns true. A 0 without an x is no
// prefix, so "012" reads as decimal 12.
bool isHexPrefixAt(const QString &text, qsizetype i, qsizetype *prefixLength)
{
    const QChar c = text[i];
    if (c == u'$' || c == u'x' || c == u'X') {
        *prefixLength = 1;
        return true;
    }
    if (c == u'0' && i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        *prefixLength = 2;
        return true;
    }
    return false;
}

}  // namespace

int readIntegerField(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size()) {
        qsizetype prefixLength = 0;
        if (isHexPrefixAt(text, i, &prefixLength)) {
            // The limit admits any 32 bits; "$80000000" becomes -2147483648. Failed digits fall
            // through to the throw at the end.
            if (const auto bits = readDigits(text, i + prefixLength, 16, 0xFFFFFFFFu))
                return static_cast<std::int32_t>(static_cast<std::uint32_t>(*bits));
        } else {
            const bool negative = text[i] == u'-';
            if (negative || text[i] == u'+')
                ++i;
            // The negative range reaches one further, so "-2147483648" is accepted and
            // "2147483648" is not.
            const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
            // Negated in 64 bits, because 2147483648 does not fit an int before its sign is
            // applied.
            if (const auto magnitude = readDigits(text, i, 10, limit))
                return negative ? static_cast<int>(-static_cast<std::int64_t>(*magnitude))
                                : static_cast<int>(*magnitude);
        }
    }
    throw Failure(Text::tr("'%1' is not a valid integer value").arg(text));
}

int readPortField(const QString &text)
{
    constexpr int lowestPort = 1;
    constexpr int highestPort = 65535;
    // Text that is no integer throws here with its own message; the range check sees integers such
    // as 0 or 70000. Hex works too: "$1F90" is port 8080.
    const int port = readIntegerField(text);
    if (port < lowestPort || port > highestPort)
        throw Failure(Text::tr("Port %1 is out of range: use %2 to %3").arg(port).arg(lowestPort).arg(highestPort));
    return port;
}
