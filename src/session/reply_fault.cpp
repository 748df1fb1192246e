// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply_fault.h"

#include "ipv4_text.h"

#include <QLocale>
#include <QStringList>

#include <array>

namespace {

// Converts between the one-line fault grammar and ReplyFault, using one table of kinds for both
// directions. parseReplyFault() splits the text into words, finds the kind, takes its arguments by
// place and then reads the optional pairs, returning a message at the first mistake.
// replyFaultText() writes the words back in a fixed order.
struct KindName {
    FaultKind kind;
    QLatin1StringView word;
    // How many words must follow the kind. The parser checks this before it reads words[1] or
    // words[2], and the options start right after them.
    int arguments;
};

// Every kind needs a row here: without one the parser can't name it and replyFaultText() writes no
// word for it. Error messages list the kinds in this order.
constexpr std::array<KindName, 9> kindNames{{
    {FaultKind::Delay, QLatin1StringView("delay"), 1},
    {FaultKind::Drop, QLatin1StringView("drop"), 0},
    {FaultKind::Check, QLatin1StringView("check"), 0},
    {FaultKind::Id, QLatin1StringView("id"), 1},
    {FaultKind::Truncate, QLatin1StringView("truncate"), 1},
    {FaultKind::Split, QLatin1StringView("split"), 2},
    {FaultKind::Duplicate, QLatin1StringView("duplicate"), 0},
    {FaultKind::Reset, QLatin1StringView("reset"), 0},
    {FaultKind::Close, QLatin1StringView("close"), 0},
}};

// Ten minutes: longer than any device waits for a reply.
constexpr int longestWaitMs = 600000;

// Both bounds are included. Text that is no number, or too large for an int, fails in toInt() and
// gives nothing, just as a value out of range does.
std::optional<int> wholeNumber(const QString &word, int least, int most)
{
    bool ok = false;
    const int value = word.toInt(&ok);
    if (!ok || value < least || value > most)
        return std::nullopt;
    return value;
}

QString kindsText()
{
    QStringList words;
    for (const KindName &name : kindNames)
        words << QString(name.word);
    return words.join(QStringLiteral(", "));
}

}  // namespace

std::variant<ReplyFault, QString> parseReplyFault(const QString &text)
{
    // Runs of spaces count as one, so a blank text gives no words at all, and no word is ever
    // empty.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("a fault needs a kind: %1").arg(kindsText());
    const KindName *kind = nullptr;
    for (const KindName &name : kindNames) {
        if (name.word == words[0])
            kind = &name;
    }
    if (!kind)
        return QStringLiteral("unknown fault '%1'; the kinds are %2").arg(words[0], kindsText());
    // For split this asks for at least 1 + 2 = 3 words. Surplus words pass here and are read as
    // options below, where an unknown one is refused.
    if (words.size() < 1 + kind->arguments)
        return QStringLiteral("'%1' takes %2 argument%3")
            .arg(words[0])
            .arg(kind->arguments)
            .arg(kind->arguments == 1 ? "" : "s");

    ReplyFault fault;
    fault.action.kind = kind->kind;
    switch (kind->kind) {
    case FaultKind::Delay: {
        const auto ms = wholeNumber(words[1], 0, longestWaitMs);
        if (!ms)
            return QStringLiteral("delay takes milliseconds from 0 to %1, not %2").arg(longestWaitMs).arg(words[1]);
        fault.action.milliseconds = *ms;
        break;
    }
    case FaultKind::Id: {
        const QString &id = words[1];
        // A QChar above 0xFF would lose its high byte in the conversion to char. As the ID is a
        // single word, it can't contain a space.
        if (id.size() != 2 || id[0].unicode() > 0xFF || id[1].unicode() > 0xFF)
            return QStringLiteral("id takes two characters of one byte each, not %1").arg(id);
        fault.action.id[0] = char(id[0].unicode());
        fault.action.id[1] = char(id[1].unicode());
        break;
    }
    case FaultKind::Truncate: {
        const auto count = wholeNumber(words[1], 0, 65535);
        if (!count)
            return QStringLiteral("truncate takes a number of bytes from 0, not %1").arg(words[1]);
        fault.action.bytes = *count;
        break;
    }
    case FaultKind::Split: {
        // Pieces of 0 bytes would never use up a frame, so the least is 1 here where truncate
        // allows 0.
        const auto size = wholeNumber(words[1], 1, 65535);
        if (!size)
            return QStringLiteral("split takes a piece size of 1 byte or more, not %1").arg(words[1]);
        const auto ms = wholeNumber(words[2], 0, longestWaitMs);
        if (!ms)
            return QStringLiteral("split takes milliseconds from 0 to %1 between pieces, not %2")
                .arg(longestWaitMs)
                .arg(words[2]);
        fault.action.bytes = *size;
        fault.action.milliseconds = *ms;
        break;
    }
    default: break;
    }

    // With "split 10 50 next 3" there are 5 words: at starts at 3, takes "next" with its value and
    // ends at 5. The pairs may come in any order.
    for (qsizetype at = 1 + kind->arguments; at < words.size(); at += 2) {
        const QString &word = words[at];
        if (at + 1 >= words.size())
            return QStringLiteral("'%1' needs a value").arg(word);
        const QString &value = words[at + 1];
        // Each branch also asks that its option is still unset, so a second "for" falls through to
        // the last branch and is refused instead of replacing the first.
        if (word == u"for" && fault.address.isEmpty()) {
            // As the console writes a device's address, so that it can match one.
            if (!parseDottedDecimal(value))
                return QStringLiteral("for takes a device's IPv4 address, such as 192.168.0.20, not %1").arg(value);
            fault.address = value;
        } else if (word == u"next" && !fault.next) {
            fault.next = wholeNumber(value, 1, 1000000000);
            if (!fault.next)
                return QStringLiteral("next takes a number of frames from 1, not %1").arg(value);
        } else if (word == u"chance" && !fault.chance) {
            bool ok = false;
            const double p = value.toDouble(&ok);
            // Negating the range test refuses NaN too, for which both comparisons are false; p <
            // 0.0 || p > 1.0 would let it through.
            if (!ok || !(p >= 0.0 && p <= 1.0))
                return QStringLiteral("chance takes a probability from 0 to 1, not %1").arg(value);
            fault.chance = p;
        } else if (word == u"seed" && !fault.seed) {
            bool ok = false;
            const uint seed = value.toUInt(&ok);
            if (!ok)
                return QStringLiteral("seed takes a whole number from 0 to 4294967295, not %1").arg(value);
            fault.seed = seed;
        } else {
            return QStringLiteral(
                       "unexpected '%1'; after the kind come [for ADDRESS] [next N] [chance P] [seed S], each once")
                .arg(word);
        }
    }
    return fault;
}

QString replyFaultText(const ReplyFault &fault)
{
    const FaultAction &action = fault.action;
    QString text;
    for (const KindName &name : kindNames) {
        if (name.kind == action.kind)
            text = name.word;
    }
    switch (action.kind) {
    case FaultKind::Delay: text += QStringLiteral(" %1").arg(action.milliseconds); break;
    // QLatin1Char gives back the character with the byte's value, so 0x80 to 0xFF come out as they
    // were parsed even where char is signed.
    case FaultKind::Id: text += u' ' + QString(QLatin1Char(action.id[0])) + QLatin1Char(action.id[1]); break;
    case FaultKind::Truncate: text += QStringLiteral(" %1").arg(action.bytes); break;
    case FaultKind::Split: text += QStringLiteral(" %1 %2").arg(action.bytes).arg(action.milliseconds); break;
    default: break;
    }
    if (!fault.address.isEmpty())
        text += QStringLiteral(" for ") + fault.address;
    if (fault.next)
        text += QStringLiteral(" next %1").arg(*fault.next);
    // Writes the fewest digits that read back as the same double: 0.1 stays "0.1", and no
    // precision is lost for other values.
    if (fault.chance)
        text += QStringLiteral(" chance ") + QString::number(*fault.chance, 'g', QLocale::FloatingPointShortest);
    if (fault.seed)
        text += QStringLiteral(" seed %1").arg(*fault.seed);
    return text;
}
