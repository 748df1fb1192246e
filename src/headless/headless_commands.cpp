#include "headless_commands.h"

#include "console_session.h"
#include "event_dispatch.h"
#include "frame.h"
#include "hex.h"
#include "reply_fault.h"
#include "stdin_line_reader.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

// One argument of a command, named as the usage shows it and as its
// refusals quote it.
struct Parameter {
    enum Kind {
        Word,          // one word, into `field`
        OptionalWord,  // the same, or nothing, which empties `field`
        RestOfLine,    // the rest of the line as typed, spaces included, into `field`
        Switch,        // "on" or "off", given to `setSwitch`
    };
    QLatin1StringView name;
    Kind kind = Word;
    OperatorField field = OperatorField::FreeText;
    void (ConsoleSession::*setSwitch)(bool) = nullptr;
    // Kept for the frame a command sends rather than filled into `field`
    // (which then only lends its typing limit).
    bool intoField = true;
    // Why a value cannot be taken, or nothing when it can.
    QString (*refusal)(const QString &value) = nullptr;
    bool shownOptional = false;  // the usage shows it in brackets

    // A word takes no more than an operator can type into its field.
    constexpr qsizetype limit() const { return kind == Switch ? 0 : OperatorFields::typingLimit(field); }
};

// Frame parts are bytes: a character beyond one byte has no single byte to be.
bool fitsBytes(const QString &value)
{
    return std::ranges::all_of(value, [](QChar c) { return c.unicode() <= 0xFF; });
}

QString oneByteCharacters(const QString &value)
{
    return fitsBytes(value) ? QString() : QStringLiteral("takes characters of one byte each (up to U+00FF)");
}

QString hexBytesRefusal(const QString &value)
{
    if (value.trimmed().isEmpty())
        return QStringLiteral("takes at least one byte");
    if (!fitsBytes(value) || !parseHexRuns(value.toLatin1().toStdString()))
        return QStringLiteral("takes bytes as pairs of hex digits, spaced or not");
    return {};
}

QString frameIdRefusal(const QString &value)
{
    return value.size() == 2 ? oneByteCharacters(value) : QStringLiteral("takes two characters");
}

QString frameCommandRefusal(const QString &value)
{
    return value.size() <= 2 ? oneByteCharacters(value) : QStringLiteral("takes one or two characters");
}

// With a two-character command the longest data still leaves the length
// byte within one byte.
constexpr qsizetype maxFrameDataSize = qsizetype(maxFramePartsSize) - 4;

QString frameDataRefusal(const QString &value)
{
    if (value.size() > maxFrameDataSize)
        return QStringLiteral("takes at most %1 characters").arg(maxFrameDataSize);
    return oneByteCharacters(value);
}

std::string bytesOf(const QString &value) { return value.toLatin1().toStdString(); }

Frame frameFromHex(const QStringList &values) { return *parseHexRuns(bytesOf(values[1])); }
Frame frameFromParts(const QStringList &values)
{
    return buildFrameFromParts(bytesOf(values[1]), bytesOf(values[2]), bytesOf(values[3]));
}

constexpr Parameter indexArgument{QLatin1StringView("INDEX"), Parameter::Word, OperatorField::Index};
constexpr Parameter deviceIdArgument{QLatin1StringView("ID"), Parameter::Word, OperatorField::DeviceId};
constexpr Parameter freeTextArgument{QLatin1StringView("TEXT"), Parameter::RestOfLine, OperatorField::FreeText};
constexpr Parameter approvedCardArgument{QLatin1StringView("CARD"), Parameter::OptionalWord, OperatorField::ApprovedCard};
// A frame sent by hand: its position as INDEX takes it, and its bytes.
constexpr Parameter positionArgument{QLatin1StringView("INDEX"), Parameter::Word, OperatorField::Index, nullptr, false};
constexpr Parameter hexArgument{QLatin1StringView("HEX"), Parameter::RestOfLine, OperatorField::FreeText, nullptr, false,
                                hexBytesRefusal};
constexpr Parameter frameIdArgument{QLatin1StringView("ID"), Parameter::Word, OperatorField::FreeText, nullptr, false,
                                    frameIdRefusal};
constexpr Parameter frameCommandArgument{QLatin1StringView("COMMAND"), Parameter::Word, OperatorField::FreeText, nullptr,
                                         false, frameCommandRefusal};
constexpr Parameter frameDataArgument{QLatin1StringView("DATA"), Parameter::RestOfLine, OperatorField::FreeText, nullptr,
                                      false, frameDataRefusal, true};
// A reply fault as its grammar writes it, or the words that clear or list them.
QString faultRefusal(const QString &value)
{
    const QString words = value.simplified();
    if (words == u"clear" || words == u"list")
        return {};
    const auto parsed = parseReplyFault(words);
    if (const QString *refusal = std::get_if<QString>(&parsed))
        return QStringLiteral("is not a fault: ") + *refusal;
    return {};
}

void runFaultCommand(ConsoleSession &session, const QString &value)
{
    const QString words = value.simplified();
    if (words == u"clear")
        session.clearReplyFaults();
    else if (words == u"list")
        session.listReplyFaults();
    else
        session.addReplyFault(std::get<ReplyFault>(parseReplyFault(words)));
}

constexpr Parameter faultArgument{QLatin1StringView("KIND [ARGS] [for ADDRESS] [next N] [chance P] [seed S]|clear|list"),
                                  Parameter::RestOfLine, OperatorField::FreeText, nullptr, false, faultRefusal};
constexpr Parameter automaticApprovalArgument{QLatin1StringView("on|off"), Parameter::Switch, {},
                                              &ConsoleSession::setAutomaticApproval};

// What a command does once its arguments are in place, besides the
// session command it runs.
enum class Then { Nothing, PrintList, Quit };

struct Command {
    QLatin1StringView word;
    std::array<Parameter, 4> parameters;  // those before the first without a name
    void (ConsoleSession::*press)() = nullptr;  // the operator's command it runs, if any
    Then then = Then::Nothing;
    // For a frame sent by hand, instead of `press`: its bytes from the
    // arguments; the first argument is its position.
    Frame (*frame)(const QStringList &values) = nullptr;
    // For a command that takes the rest of the line as a whole, instead of
    // `press`: what it does with it.
    void (*withText)(ConsoleSession &session, const QString &value) = nullptr;

    constexpr std::span<const Parameter> arguments() const
    {
        return {parameters.begin(), std::ranges::find_if(parameters, [](const Parameter &p) { return p.name.isEmpty(); })};
    }
    // Words after the command word, the rest of the line not counted.
    constexpr qsizetype wordsTaken() const
    {
        return std::ranges::count_if(arguments(), [](const Parameter &p) { return p.kind != Parameter::RestOfLine; });
    }
    constexpr qsizetype wordsNeeded() const
    {
        return std::ranges::count_if(arguments(),
                                     [](const Parameter &p) { return p.kind == Parameter::Word || p.kind == Parameter::Switch; });
    }
    constexpr bool takesRestOfLine() const { return !arguments().empty() && arguments().back().kind == Parameter::RestOfLine; }
};

// In the order the usage lists them.
constexpr Command commands[] = {
    {QLatin1StringView("poll"), {indexArgument, deviceIdArgument}, &ConsoleSession::pollDevice},
    {QLatin1StringView("ok"), {indexArgument, deviceIdArgument}, &ConsoleSession::approveDevice},
    {QLatin1StringView("error"), {indexArgument, deviceIdArgument}, &ConsoleSession::rejectDevice},
    {QLatin1StringView("version"), {}, &ConsoleSession::requestVersion},
    {QLatin1StringView("retry"), {}, &ConsoleSession::requestRetry},
    {QLatin1StringView("send"), {indexArgument, freeTextArgument}, &ConsoleSession::sendFreeText},
    {QLatin1StringView("sendhex"), {positionArgument, hexArgument}, nullptr, Then::Nothing, frameFromHex},
    {QLatin1StringView("frame"), {positionArgument, frameIdArgument, frameCommandArgument, frameDataArgument}, nullptr,
     Then::Nothing, frameFromParts},
    {QLatin1StringView("clear"), {}, &ConsoleSession::clearLogs},
    {QLatin1StringView("list"), {}, &ConsoleSession::refreshClientList, Then::PrintList},
    {QLatin1StringView("approved"), {approvedCardArgument}},
    {QLatin1StringView("auto"), {automaticApprovalArgument}},
    {QLatin1StringView("fault"), {faultArgument}, nullptr, Then::Nothing, nullptr, runFaultCommand},
    {QLatin1StringView("quit"), {}, nullptr, Then::Quit},
};

// The rest of the line can only be the last argument.
static_assert(std::ranges::none_of(commands, [](const Command &command) {
    const auto arguments = command.arguments();
    return std::ranges::count(arguments, Parameter::RestOfLine, &Parameter::kind) > qsizetype(command.takesRestOfLine());
}));

const Command *commandNamed(const QString &word)
{
    for (const Command &command : commands) {
        if (command.word == word)
            return &command;
    }
    return nullptr;
}

// The line after its first `wordCount` words and the one space after them.
QString restOfLine(const QString &line, const QStringList &words, qsizetype wordCount)
{
    qsizetype end = 0;
    for (qsizetype i = 0; i < wordCount; ++i)
        end = line.indexOf(words[i], end) + words[i].size();
    return line.mid(end + 1);
}

QString plural(qsizetype count) { return count == 1 ? QString() : QStringLiteral("s"); }

}  // namespace

HeadlessCommands::HeadlessCommands(ConsoleSession &session, std::function<void(const QString &)> reportError,
                                   std::function<void(const QStringList &, int)> printList, QObject *parent)
    : QObject(parent), m_session(session), m_reportError(std::move(reportError)), m_printList(std::move(printList))
{
    new StdinLineReader([this](const QString &line) { run(line); }, m_reportError, this);
}

HeadlessCommands::~HeadlessCommands() = default;

QString HeadlessCommands::usage()
{
    static const QString text = [] {
        QStringList shown;
        for (const Command &command : commands) {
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

void HeadlessCommands::refuse(const QString &why) const
{
    m_reportError(why + QStringLiteral(" (") + usage() + u')');
}

void HeadlessCommands::run(const QString &line)
{
    if (line.trimmed().isEmpty())
        return;
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const QString &word = words.first();
    const Command *command = commandNamed(word);
    if (!command) {
        refuse(QStringLiteral("unknown command '%1'").arg(word));
        return;
    }

    // The rest of the line, when it takes that, is any length, nothing
    // included.
    const qsizetype given = words.size() - 1;
    const qsizetype taken = command->wordsTaken();
    if (given < command->wordsNeeded() || (given > taken && !command->takesRestOfLine())) {
        refuse(QStringLiteral("'%1' takes %2 argument%3, not %4").arg(word).arg(taken).arg(plural(taken)).arg(given));
        return;
    }

    // Nothing is filled in before every argument is found good.
    QStringList values;
    const std::span<const Parameter> parameters = command->arguments();
    for (qsizetype i = 0; i < qsizetype(parameters.size()); ++i) {
        const Parameter &parameter = parameters[i];
        const QString value = parameter.kind == Parameter::RestOfLine ? restOfLine(line, words, i + 1) : words.value(i + 1);
        if (parameter.kind == Parameter::Switch && value != u"on" && value != u"off") {
            const QString choices = QString(parameter.name).replace(u'|', QStringLiteral(" or "));
            refuse(QStringLiteral("'%1' takes %2, not %3").arg(word, choices, value));
            return;
        }
        const qsizetype limit = parameter.limit();
        if (limit > 0 && value.size() > limit) {
            refuse(QStringLiteral("%1 takes at most %2 character%3 as its field does: %4")
                       .arg(parameter.name)
                       .arg(limit)
                       .arg(plural(limit))
                       .arg(value));
            return;
        }
        if (parameter.refusal) {
            if (const QString why = parameter.refusal(value); !why.isEmpty()) {
                const QString shown = value.trimmed().isEmpty() ? QString() : QStringLiteral(": ") + value;
                refuse(QStringLiteral("%1 %2").arg(parameter.name, why) + shown);
                return;
            }
        }
        values << value;
    }

    for (qsizetype i = 0; i < qsizetype(parameters.size()); ++i) {
        const Parameter &parameter = parameters[i];
        if (parameter.kind == Parameter::Switch)
            (m_session.*parameter.setSwitch)(values[i] == u"on");
        else if (parameter.intoField)
            m_session.setField(parameter.field, values[i]);
    }
    if (command->frame) {
        ConsoleSession &session = m_session;
        const QString position = values[0];
        const Frame frame = command->frame(values);
        dispatchEvent([&session, &position, &frame] { session.sendFrame(position, frame); });
    }
    if (command->withText) {
        ConsoleSession &session = m_session;
        const auto withText = command->withText;
        const QString value = values[0];
        dispatchEvent([&session, withText, &value] { withText(session, value); });
    }
    if (command->press) {
        ConsoleSession &session = m_session;
        const auto press = command->press;
        dispatchEvent([&session, press] { (session.*press)(); });
    }
    switch (command->then) {
    case Then::Nothing: break;
    case Then::PrintList:
        m_printList(m_session.clientListEntries(), m_session.shownConnectionCount());
        break;
    case Then::Quit: emit quitRequested(); break;
    }
}
