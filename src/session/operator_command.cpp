// SPDX-License-Identifier: GPL-3.0-or-later
#include "operator_command.h"

#include "hex.h"
#include "ipv4_text.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <span>

namespace {

using Kind = OperatorCommand::Kind;

// Why a value cannot be taken: which refusal, with what it quotes after
// the argument's name and the value, and the refusal of its own words.
struct ValueRefusal {
    explicit ValueRefusal(const RefusalText &refused, QStringList words = {}, std::optional<Refusal> inner = {})
        : text(&refused), quoted(std::move(words)), cause(std::move(inner))
    {
    }
    const RefusalText *text;
    QStringList quoted;
    std::optional<Refusal> cause;
};
// Why a value cannot be taken, or nothing when it can.
using ValueCheck = std::optional<ValueRefusal> (*)(const QString &value);

// One argument of a command, named as the usage shows it and as its
// refusals quote it.
struct Parameter {
    enum Shape {
        Word,          // one word
        Device,        // one word: INDEX as typed, or a device named by #POSITION or its address
        OptionalWord,  // the same, or nothing (which empties its field)
        RestOfLine,    // the rest of the line as typed, spaces included
        Switch,        // "on" or "off"
    };
    QLatin1StringView name;
    Shape shape = Word;
    // The field the value goes into, or only lends its typing limit when
    // the value is kept for the command instead (`intoField` false).
    OperatorField field = OperatorField::FreeText;
    bool intoField = true;
    // Why a value cannot be taken, or nothing when it can.
    ValueCheck refusal = nullptr;
    bool shownOptional = false;  // the usage shows it in brackets

    // A word takes no more than an operator can type into its field.
    constexpr qsizetype limit() const { return shape == Switch ? 0 : OperatorFields::typingLimit(field); }
};

constexpr RefusalText commandRefusal(const char *kind, const char *text)
{
    return {kind, "OperatorCommand", text};
}

// Every way a command line can be refused. An argument's own refusals quote
// its name (%1) and, after the reason, ": " and the value as typed (%2,
// nothing for a value of spaces only).
namespace Refused {
constexpr auto unknownCommand = commandRefusal("unknown_command",
                                               QT_TRANSLATE_NOOP("OperatorCommand", "unknown command '%1'"));
constexpr auto argumentCount = commandRefusal("argument_count",
                                              QT_TRANSLATE_NOOP("OperatorCommand", "'%1' takes %2 argument%3, not %4"));
constexpr auto switchValue = commandRefusal("switch_value",
                                            QT_TRANSLATE_NOOP("OperatorCommand", "'%1' takes %2, not %3"));
constexpr auto fieldLength = commandRefusal(
    "field_too_long", QT_TRANSLATE_NOOP("OperatorCommand", "%1 takes at most %2 character%3 as its field does: %4"));
constexpr auto devicePosition = commandRefusal(
    "device_position", QT_TRANSLATE_NOOP("OperatorCommand", "#N takes a list position from 0 to 2147483647, not %1"));
constexpr auto deviceAddress = commandRefusal(
    "device_address", QT_TRANSLATE_NOOP("OperatorCommand", "%1 is not an IPv4 address as the client list writes it "
                                                           "(four numbers from 0 to 255, without leading zeros)"));
constexpr auto oneByte = commandRefusal(
    "not_one_byte", QT_TRANSLATE_NOOP("OperatorCommand", "%1 takes characters of one byte each (up to U+00FF)%2"));
constexpr auto noBytes = commandRefusal("no_bytes",
                                        QT_TRANSLATE_NOOP("OperatorCommand", "%1 takes at least one byte%2"));
constexpr auto hexPairs = commandRefusal(
    "not_hex_pairs", QT_TRANSLATE_NOOP("OperatorCommand", "%1 takes bytes as pairs of hex digits, spaced or not%2"));
constexpr auto idSize = commandRefusal("frame_id_size",
                                       QT_TRANSLATE_NOOP("OperatorCommand", "%1 takes two characters%2"));
constexpr auto commandSize = commandRefusal("frame_command_size",
                                            QT_TRANSLATE_NOOP("OperatorCommand", "%1 takes one or two characters%2"));
constexpr auto dataSize = commandRefusal("frame_data_size",
                                         QT_TRANSLATE_NOOP("OperatorCommand", "%1 takes at most %3 characters%2"));
// The fault grammar's own refusal follows (%3).
constexpr auto notAFault = commandRefusal("not_a_fault",
                                          QT_TRANSLATE_NOOP("OperatorCommand", "%1 is not a fault: %3%2"));
}  // namespace Refused

// Frame parts are bytes: a character beyond one byte has no single byte to be.
bool fitsBytes(const QString &value)
{
    return std::ranges::all_of(value, [](QChar c) { return c.unicode() <= 0xFF; });
}

std::optional<ValueRefusal> oneByteCharacters(const QString &value)
{
    if (fitsBytes(value))
        return std::nullopt;
    return ValueRefusal(Refused::oneByte);
}

std::optional<ValueRefusal> hexBytesRefusal(const QString &value)
{
    if (value.trimmed().isEmpty())
        return ValueRefusal(Refused::noBytes);
    if (!fitsBytes(value) || !parseHexRuns(value.toLatin1().toStdString()))
        return ValueRefusal(Refused::hexPairs);
    return std::nullopt;
}

std::optional<ValueRefusal> frameIdRefusal(const QString &value)
{
    return value.size() == 2 ? oneByteCharacters(value) : ValueRefusal(Refused::idSize);
}

std::optional<ValueRefusal> frameCommandRefusal(const QString &value)
{
    return value.size() <= 2 ? oneByteCharacters(value) : ValueRefusal(Refused::commandSize);
}

// With a two-character command the longest data still leaves the length
// byte within one byte.
constexpr qsizetype maxFrameDataSize = qsizetype(maxFramePartsSize) - 4;

std::optional<ValueRefusal> frameDataRefusal(const QString &value)
{
    if (value.size() > maxFrameDataSize)
        return ValueRefusal(Refused::dataSize, {QString::number(maxFrameDataSize)});
    return oneByteCharacters(value);
}

std::optional<ValueRefusal> faultRefusal(const QString &value)
{
    auto parsed = parseFaultOrder(value);
    if (Refusal *refusal = std::get_if<Refusal>(&parsed))
        return ValueRefusal(Refused::notAFault, {}, std::move(*refusal));
    return std::nullopt;
}

constexpr Parameter indexArgument{QLatin1StringView("INDEX"), Parameter::Device, OperatorField::Index};
// A device ID goes into the frame a character a byte: one beyond a byte
// would reach the device as a substitute, so it is refused as `frame`'s is.
constexpr Parameter deviceIdArgument{QLatin1StringView("ID"), Parameter::Word, OperatorField::DeviceId, true,
                                     oneByteCharacters};
constexpr Parameter freeTextArgument{QLatin1StringView("TEXT"), Parameter::RestOfLine, OperatorField::FreeText};
constexpr Parameter approvedCardArgument{QLatin1StringView("CARD"), Parameter::OptionalWord,
                                         OperatorField::ApprovedCard};
// A frame sent by hand: its position as INDEX takes it, and its bytes.
constexpr Parameter positionArgument{QLatin1StringView("INDEX"), Parameter::Device, OperatorField::Index, false};
constexpr Parameter hexArgument{QLatin1StringView("HEX"), Parameter::RestOfLine, OperatorField::FreeText, false,
                                hexBytesRefusal};
constexpr Parameter frameIdArgument{QLatin1StringView("ID"), Parameter::Word, OperatorField::FreeText, false,
                                    frameIdRefusal};
constexpr Parameter frameCommandArgument{QLatin1StringView("COMMAND"), Parameter::Word, OperatorField::FreeText, false,
                                         frameCommandRefusal};
constexpr Parameter frameDataArgument{
    QLatin1StringView("DATA"), Parameter::RestOfLine, OperatorField::FreeText, false, frameDataRefusal, true};
constexpr Parameter faultArgument{
    QLatin1StringView("KIND [ARGS] [for ADDRESS] [next N] [chance P] [seed S]|clear|list"), Parameter::RestOfLine,
    OperatorField::FreeText, false, faultRefusal};
constexpr Parameter automaticApprovalArgument{QLatin1StringView("on|off"), Parameter::Switch};

std::string bytesOf(const QString &value)
{
    return value.toLatin1().toStdString();
}

// What a command makes of its checked values, besides the fields they fill.
using Complete = void (*)(OperatorCommand &command, const QStringList &values);

void completeHexFrame(OperatorCommand &command, const QStringList &values)
{
    command.position = values[0];
    command.frame = *parseHexRuns(bytesOf(values[1]));
}

void completePartsFrame(OperatorCommand &command, const QStringList &values)
{
    command.position = values[0];
    command.frame = buildFrameFromParts(bytesOf(values[1]), bytesOf(values[2]), bytesOf(values[3]));
}

void completeSwitch(OperatorCommand &command, const QStringList &values)
{
    command.automaticApproval = values[0] == u"on";
}

void completeFault(OperatorCommand &command, const QStringList &values)
{
    command.fault = std::get<FaultOrder>(parseFaultOrder(values[0]));
}

struct CommandWord {
    QLatin1StringView word;
    Kind kind;
    std::array<Parameter, 4> parameters{};  // those before the first without a name
    Complete complete = nullptr;

    constexpr std::span<const Parameter> arguments() const
    {
        return {parameters.begin(),
                std::ranges::find_if(parameters, [](const Parameter &p) { return p.name.isEmpty(); })};
    }
    // Words after the command word, the rest of the line not counted.
    constexpr qsizetype wordsTaken() const
    {
        return std::ranges::count_if(arguments(), [](const Parameter &p) { return p.shape != Parameter::RestOfLine; });
    }
    constexpr qsizetype wordsNeeded() const
    {
        return std::ranges::count_if(arguments(), [](const Parameter &p) {
            return p.shape == Parameter::Word || p.shape == Parameter::Device || p.shape == Parameter::Switch;
        });
    }
    constexpr bool takesRestOfLine() const
    {
        return !arguments().empty() && arguments().back().shape == Parameter::RestOfLine;
    }
};

// In the order the usage lists them.
constexpr CommandWord commands[] = {
    {QLatin1StringView("poll"), Kind::Poll, {indexArgument, deviceIdArgument}},
    {QLatin1StringView("ok"), Kind::Approve, {indexArgument, deviceIdArgument}},
    {QLatin1StringView("error"), Kind::Reject, {indexArgument, deviceIdArgument}},
    {QLatin1StringView("version"), Kind::Version},
    {QLatin1StringView("retry"), Kind::Retry},
    {QLatin1StringView("send"), Kind::SendText, {indexArgument, freeTextArgument}},
    {QLatin1StringView("sendhex"), Kind::SendFrame, {positionArgument, hexArgument}, completeHexFrame},
    {QLatin1StringView("frame"),
     Kind::SendFrame,
     {positionArgument, frameIdArgument, frameCommandArgument, frameDataArgument},
     completePartsFrame},
    {QLatin1StringView("clear"), Kind::Clear},
    {QLatin1StringView("list"), Kind::List},
    {QLatin1StringView("stats"), Kind::Stats},
    {QLatin1StringView("approved"), Kind::Approved, {approvedCardArgument}},
    {QLatin1StringView("auto"), Kind::Auto, {automaticApprovalArgument}, completeSwitch},
    {QLatin1StringView("fault"), Kind::Fault, {faultArgument}, completeFault},
    {QLatin1StringView("quit"), Kind::Quit},
};

// The rest of the line can only be the last argument.
static_assert(std::ranges::none_of(commands, [](const CommandWord &command) {
    const auto arguments = command.arguments();
    return std::ranges::count(arguments, Parameter::RestOfLine, &Parameter::shape)
         > qsizetype(command.takesRestOfLine());
}));

const CommandWord *commandNamed(const QString &word)
{
    const auto found = std::ranges::find_if(commands, [&](const CommandWord &command) { return command.word == word; });
    return found == std::end(commands) ? nullptr : found;
}

// The line after its first `wordCount` words and the one space after them.
QString restOfLine(const QString &line, const QStringList &words, qsizetype wordCount)
{
    qsizetype end = 0;
    for (qsizetype i = 0; i < wordCount; ++i)
        end = line.indexOf(words[i], end) + words[i].size();
    return line.mid(end + 1);
}

// A word longer than INDEX takes that names a device: `#` and a list
// position in decimal, or an IPv4 address as the client list writes it.
// A word with a dot that is no such address is refused as an address;
// nothing when it is neither (it is then refused as too long for INDEX).
std::optional<std::variant<NamedDevice, Refusal>> namedDevice(const QString &word)
{
    if (word.startsWith(u'#')) {
        bool whole = false;
        const QStringView digits = QStringView(word).sliced(1);
        const int position = digits.toInt(&whole);
        const bool decimal = std::ranges::all_of(digits, [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!whole || !decimal || digits.isEmpty())
            return Refusal(Refused::devicePosition, {word});
        return NamedDevice{position, {}};
    }
    if (parseDottedDecimal(word))
        return NamedDevice{std::nullopt, word};
    // A dot: meant as an address, and refused as one rather than as INDEX.
    if (word.contains(u'.'))
        return Refusal(Refused::deviceAddress, {word});
    return std::nullopt;
}

QString plural(qsizetype count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// Why one argument's value cannot be taken, or nothing.
std::optional<Refusal> argumentRefusal(const QString &word, const Parameter &parameter, const QString &value)
{
    if (parameter.shape == Parameter::Switch && value != u"on" && value != u"off") {
        const QString choices = QString(parameter.name).replace(u'|', QStringLiteral(" or "));
        return Refusal(Refused::switchValue, {word, choices, value});
    }
    const qsizetype limit = parameter.limit();
    if (limit > 0 && value.size() > limit)
        return Refusal(Refused::fieldLength, {parameter.name, QString::number(limit), plural(limit), value});
    if (!parameter.refusal)
        return std::nullopt;
    std::optional<ValueRefusal> why = parameter.refusal(value);
    if (!why)
        return std::nullopt;
    const QString shown = value.trimmed().isEmpty() ? QString() : QStringLiteral(": ") + value;
    QStringList quoted = QStringList{parameter.name, shown} + why->quoted;
    if (why->cause)
        return Refusal(*why->text, std::move(quoted), std::move(*why->cause));
    return Refusal(*why->text, std::move(quoted));
}

// One argument's value, taken into the command (its field, or the device
// it names), or why it cannot be.
std::optional<Refusal> takeArgument(OperatorCommand &parsed, const QString &word, const Parameter &parameter,
                                    const QString &value)
{
    if (parameter.shape == Parameter::Device && value.size() > 1) {
        if (auto named = namedDevice(value)) {
            if (Refusal *why = std::get_if<Refusal>(&*named))
                return std::move(*why);
            parsed.device = std::get<NamedDevice>(*named);
            return std::nullopt;
        }
    }
    if (auto why = argumentRefusal(word, parameter, value))
        return why;
    if (parameter.intoField && parameter.shape != Parameter::Switch)
        parsed.fields.append({parameter.field, value});
    return std::nullopt;
}

}  // namespace

std::variant<FaultOrder, Refusal> parseFaultOrder(const QString &words)
{
    const QString simplified = words.simplified();
    if (simplified == u"clear")
        return FaultOrder{FaultOrder::Kind::Clear, {}};
    if (simplified == u"list")
        return FaultOrder{FaultOrder::Kind::List, {}};
    auto parsed = parseReplyFault(simplified);
    if (Refusal *refusal = std::get_if<Refusal>(&parsed))
        return std::move(*refusal);
    return FaultOrder{FaultOrder::Kind::Add, std::get<ReplyFault>(std::move(parsed))};
}

std::variant<OperatorCommand, Refusal> parseOperatorCommand(const QString &line)
{
    if (line.trimmed().isEmpty())
        return OperatorCommand{};
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const QString &word = words.first();
    const CommandWord *command = commandNamed(word);
    if (!command)
        return Refusal(Refused::unknownCommand, {word});

    // The rest of the line, when it takes that, is any length, nothing
    // included.
    const qsizetype given = words.size() - 1;
    const qsizetype taken = command->wordsTaken();
    if (given < command->wordsNeeded() || (given > taken && !command->takesRestOfLine()))
        return Refusal(Refused::argumentCount, {word, QString::number(taken), plural(taken), QString::number(given)});

    OperatorCommand parsed;
    parsed.kind = command->kind;
    QStringList values;
    const std::span<const Parameter> parameters = command->arguments();
    for (qsizetype i = 0; i < qsizetype(parameters.size()); ++i) {
        const Parameter &parameter = parameters[i];
        const QString value = parameter.shape == Parameter::RestOfLine ? restOfLine(line, words, i + 1)
                                                                       : words.value(i + 1);
        if (auto why = takeArgument(parsed, word, parameter, value))
            return std::move(*why);
        values << value;
    }
    if (command->complete)
        command->complete(parsed, values);
    return parsed;
}

QString operatorCommandUsage()
{
    static const QString text = [] {
        QStringList shown;
        for (const CommandWord &command : commands) {
            QString entry = command.word;
            for (const Parameter &parameter : command.arguments()) {
                entry += u' ';
                entry += parameter.shownOptional ? QStringLiteral("[%1]").arg(parameter.name) : QString(parameter.name);
            }
            shown << entry;
        }
        return QStringLiteral("commands: ") + shown.join(QStringLiteral(", "));
    }();
    return text;
}
