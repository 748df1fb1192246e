// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply_fault.h"

#include "ipv4_text.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr RefusalText faultRefusal(const char *kind, const char *text)
{
    return {kind, "ReplyFault", text};
}

// Every way the fault words can be refused. An argument's refusal quotes the
// word (%1) and the least and most it takes (%2, %3).
namespace Refused {
constexpr auto noKind = faultRefusal("fault_kind_missing", QT_TRANSLATE_NOOP("ReplyFault", "a fault needs a kind: %1"));
constexpr auto unknownKind = faultRefusal("unknown_fault",
                                          QT_TRANSLATE_NOOP("ReplyFault", "unknown fault '%1'; the kinds are %2"));
constexpr auto argumentCount = faultRefusal("fault_argument_count",
                                            QT_TRANSLATE_NOOP("ReplyFault", "'%1' takes %2 argument%3"));
constexpr auto delay = faultRefusal("fault_delay",
                                    QT_TRANSLATE_NOOP("ReplyFault", "delay takes milliseconds from %2 to %3, not %1"));
constexpr auto id = faultRefusal("fault_id",
                                 QT_TRANSLATE_NOOP("ReplyFault", "id takes two characters of one byte each, not %1"));
constexpr auto truncate = faultRefusal(
    "fault_truncate", QT_TRANSLATE_NOOP("ReplyFault", "truncate takes a number of bytes from %2, not %1"));
constexpr auto pieceSize = faultRefusal(
    "fault_split_size", QT_TRANSLATE_NOOP("ReplyFault", "split takes a piece size of %2 byte or more, not %1"));
constexpr auto pieceGap = faultRefusal(
    "fault_split_gap",
    QT_TRANSLATE_NOOP("ReplyFault", "split takes milliseconds from %2 to %3 between pieces, not %1"));
constexpr auto needsValue = faultRefusal("fault_value_missing", QT_TRANSLATE_NOOP("ReplyFault", "'%1' needs a value"));
constexpr auto address = faultRefusal(
    "fault_address",
    QT_TRANSLATE_NOOP("ReplyFault", "for takes a device's IPv4 address, such as 192.168.0.20, not %1"));
constexpr auto next = faultRefusal("fault_next",
                                   QT_TRANSLATE_NOOP("ReplyFault", "next takes a number of frames from 1, not %1"));
constexpr auto chance = faultRefusal("fault_chance",
                                     QT_TRANSLATE_NOOP("ReplyFault", "chance takes a probability from 0 to 1, not %1"));
constexpr auto seed = faultRefusal(
    "fault_seed", QT_TRANSLATE_NOOP("ReplyFault", "seed takes a whole number from 0 to 4294967295, not %1"));
constexpr auto unexpected = faultRefusal(
    "fault_unexpected", QT_TRANSLATE_NOOP("ReplyFault", "unexpected '%1'; after the kind come %2, each once"));
}  // namespace Refused

// Ten minutes: longer than any device waits for a reply.
constexpr int longestWaitMs = 600000;

// One argument of a kind: what it sets in the action, the range it takes
// and the refusal of a word outside it.
struct KindArgument {
    enum Sets { Milliseconds, Bytes, Id } sets = Milliseconds;
    int least = 0;
    int most = 0;
    const RefusalText *refused = nullptr;
};

struct KindName {
    FaultKind kind;
    QLatin1StringView word;
    std::array<KindArgument, 2> parameters{};  // those with a refusal

    constexpr std::span<const KindArgument> arguments() const
    {
        return {parameters.begin(), std::ranges::find(parameters, nullptr, &KindArgument::refused)};
    }
};

constexpr KindArgument milliseconds{KindArgument::Milliseconds, 0, longestWaitMs, &Refused::delay};

constexpr std::array<KindName, 9> kindNames{{
    {FaultKind::Delay, QLatin1StringView("delay"), {milliseconds}},
    {FaultKind::Drop, QLatin1StringView("drop")},
    {FaultKind::Check, QLatin1StringView("check")},
    {FaultKind::Id, QLatin1StringView("id"), {{{KindArgument::Id, 2, 2, &Refused::id}}}},
    {FaultKind::Truncate, QLatin1StringView("truncate"), {{{KindArgument::Bytes, 0, 65535, &Refused::truncate}}}},
    {FaultKind::Split,
     QLatin1StringView("split"),
     {{{KindArgument::Bytes, 1, 65535, &Refused::pieceSize},
       {KindArgument::Milliseconds, 0, longestWaitMs, &Refused::pieceGap}}}},
    {FaultKind::Duplicate, QLatin1StringView("duplicate")},
    {FaultKind::Reset, QLatin1StringView("reset")},
    {FaultKind::Close, QLatin1StringView("close")},
}};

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

// Sets what one argument word says in the action; false when it says
// nothing the argument takes.
bool takeArgument(const KindArgument &argument, const QString &word, FaultAction &action)
{
    if (argument.sets == KindArgument::Id) {
        if (word.size() != 2 || word[0].unicode() > 0xFF || word[1].unicode() > 0xFF)
            return false;
        action.id[0] = char(word[0].unicode());
        action.id[1] = char(word[1].unicode());
        return true;
    }
    const std::optional<int> value = wholeNumber(word, argument.least, argument.most);
    if (value)
        (argument.sets == KindArgument::Bytes ? action.bytes : action.milliseconds) = *value;
    return value.has_value();
}

// What may follow the kind and its arguments, each once: its word, how the
// usage names its value, whether it was given, and how its value is taken
// (false: the value is refused).
struct Qualifier {
    QLatin1StringView word;
    QLatin1StringView valueName;
    const RefusalText *refused;
    bool (*given)(const ReplyFault &fault);
    bool (*take)(ReplyFault &fault, const QString &value);
};

constexpr Qualifier qualifiers[] = {
    {QLatin1StringView("for"), QLatin1StringView("ADDRESS"), &Refused::address,
     [](const ReplyFault &fault) { return !fault.address.isEmpty(); },
     [](ReplyFault &fault, const QString &value) {
         // As the console writes a device's address, so that it can match one.
         if (!parseDottedDecimal(value))
             return false;
         fault.address = value;
         return true;
     }},
    {QLatin1StringView("next"), QLatin1StringView("N"), &Refused::next,
     [](const ReplyFault &fault) { return fault.next.has_value(); },
     [](ReplyFault &fault, const QString &value) {
         fault.next = wholeNumber(value, 1, 1000000000);
         return fault.next.has_value();
     }},
    {QLatin1StringView("chance"), QLatin1StringView("P"), &Refused::chance,
     [](const ReplyFault &fault) { return fault.chance.has_value(); },
     [](ReplyFault &fault, const QString &value) {
         bool ok = false;
         const double p = value.toDouble(&ok);
         if (!ok || !(p >= 0.0 && p <= 1.0))
             return false;
         fault.chance = p;
         return true;
     }},
    {QLatin1StringView("seed"), QLatin1StringView("S"), &Refused::seed,
     [](const ReplyFault &fault) { return fault.seed.has_value(); },
     [](ReplyFault &fault, const QString &value) {
         bool ok = false;
         const uint seed = value.toUInt(&ok);
         if (ok)
             fault.seed = seed;
         return ok;
     }},
};

QString kindsText()
{
    QStringList words;
    for (const KindName &name : kindNames)
        words << QString(name.word);
    return words.join(QStringLiteral(", "));
}

// "[for ADDRESS] [next N] [chance P] [seed S]"
QString qualifiersText()
{
    QStringList shown;
    for (const Qualifier &qualifier : qualifiers)
        shown << QStringLiteral("[%1 %2]").arg(qualifier.word, qualifier.valueName);
    return shown.join(u' ');
}

const KindName *kindNamed(const QString &word)
{
    const auto found = std::ranges::find(kindNames, word, &KindName::word);
    return found == kindNames.end() ? nullptr : &*found;
}

// The kind's arguments, from words[1].
std::optional<Refusal> readArguments(const KindName &kind, const QStringList &words, FaultAction &action)
{
    const auto arguments = kind.arguments();
    const auto count = qsizetype(arguments.size());
    if (words.size() < 1 + count)
        return Refusal(Refused::argumentCount,
                       {words[0], QString::number(count), count == 1 ? QString() : QStringLiteral("s")});
    for (qsizetype i = 0; i < count; ++i) {
        const KindArgument &argument = arguments[std::size_t(i)];
        if (!takeArgument(argument, words[1 + i], action))
            return Refusal(*argument.refused,
                           {words[1 + i], QString::number(argument.least), QString::number(argument.most)});
    }
    return std::nullopt;
}

// The qualifiers, in pairs of a word and its value, from words[at].
std::optional<Refusal> readQualifiers(const QStringList &words, qsizetype at, ReplyFault &fault)
{
    for (; at < words.size(); at += 2) {
        const QString &word = words[at];
        // A word that is no qualifier is refused as such, even last: an
        // extra argument ("delay 5 100") needs no value, it is unexpected.
        const auto qualifier = std::ranges::find_if(
            qualifiers, [&](const Qualifier &q) { return q.word == word && !q.given(fault); });
        if (qualifier == std::end(qualifiers))
            return Refusal(Refused::unexpected, {word, qualifiersText()});
        if (at + 1 >= words.size())
            return Refusal(Refused::needsValue, {word});
        if (!qualifier->take(fault, words[at + 1]))
            return Refusal(*qualifier->refused, {words[at + 1]});
    }
    return std::nullopt;
}

}  // namespace

std::variant<ReplyFault, Refusal> parseReplyFault(const QString &text)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return Refusal(Refused::noKind, {kindsText()});
    const KindName *kind = kindNamed(words[0]);
    if (!kind)
        return Refusal(Refused::unknownKind, {words[0], kindsText()});
    ReplyFault fault;
    fault.action.kind = kind->kind;
    if (auto refused = readArguments(*kind, words, fault.action))
        return std::move(*refused);
    if (auto refused = readQualifiers(words, 1 + qsizetype(kind->arguments().size()), fault))
        return std::move(*refused);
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
