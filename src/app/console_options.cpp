// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_options.h"

#include "console_language.h"
#include "failure.h"
#include "number_field.h"
#include "operator_fields.h"
#include "reply_fault.h"

#include <QCommandLineParser>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The approved card number field takes what an operator could type there.
constexpr qsizetype approvedCardFieldLength = OperatorFields::typingLimit(OperatorField::ApprovedCard);

constexpr RefusalText optionRefusal(const char *kind, const char *text)
{
    // The same "ConsoleOptions" string that QT_TRANSLATE_NOOP marks the texts below with; the two
    // have to stay equal, as Qt looks a translation up by context and text together.
    return {kind, "ConsoleOptions", text};
}

// Every way the command line can be refused.
namespace Refused {
// The toolkit's own words: an unknown option, a value missing.
constexpr auto syntax = optionRefusal("option_syntax", "%1");
constexpr auto unexpectedArgument = optionRefusal("unexpected_argument",
                                                  QT_TRANSLATE_NOOP("ConsoleOptions", "unexpected argument '%1'"));
constexpr auto pacing = optionRefusal("pacing_value",
                                      QT_TRANSLATE_NOOP("ConsoleOptions", "--pacing takes global or device, not '%1'"));
constexpr auto capture = optionRefusal("capture_name",
                                       QT_TRANSLATE_NOOP("ConsoleOptions", "--capture needs a file name"));
// The fault grammar's own refusal follows (%2).
constexpr auto fault = optionRefusal("fault_refused", QT_TRANSLATE_NOOP("ConsoleOptions", "--fault \"%1\": %2"));
constexpr auto bindAddress = optionRefusal(
    "bind_address", QT_TRANSLATE_NOOP("ConsoleOptions", "--bind takes an IPv4 address such as 192.168.0.10, not '%1'"));
constexpr auto bindUnreachable = optionRefusal(
    "bind_unreachable", QT_TRANSLATE_NOOP("ConsoleOptions", "--bind takes an address of this machine that devices can "
                                                            "connect to, not the multicast or broadcast address %1"));
constexpr auto allow = optionRefusal(
    "allow_network",
    QT_TRANSLATE_NOOP("ConsoleOptions", "--allow takes a network as ADDRESS/BITS, such as 10.0.0.0/8, not '%1'"));
// %1 is the list of languages and %2 the rejected value; checkLanguage() passes them in that
// order.
constexpr auto language = optionRefusal("language_value",
                                        QT_TRANSLATE_NOOP("ConsoleOptions", "--language takes %1, not '%2'"));
constexpr auto windowOptions = optionRefusal(
    "window_options",
    QT_TRANSLATE_NOOP("ConsoleOptions", "the window takes no options but --pacing, --fault, --capture, "
                                        "--bind, --allow and --language; add --headless to run "
                                        "without it"));
// The Port field's own failure follows.
constexpr auto port = optionRefusal("port_value", QT_TRANSLATE_NOOP("ConsoleOptions", "--port: %1"));
// %1 is the limit, %2 the length that was given and %3 the text itself, in the order
// checkApprovedCard() passes them.
constexpr auto approvedCard = optionRefusal(
    "approved_card_length",
    QT_TRANSLATE_NOOP("ConsoleOptions", "--approved-card takes at most %1 characters, not %2: %3"));
constexpr auto endWithInput = optionRefusal(
    "end_with_input",
    QT_TRANSLATE_NOOP("ConsoleOptions", "--end-with-input needs --commands: without them standard input is not read"));
constexpr auto statsEvery = optionRefusal(
    "stats_every", QT_TRANSLATE_NOOP("ConsoleOptions", "--stats-every takes whole seconds from 1 to 86400, not '%1'"));
}  // namespace Refused

CommandLineOutcome usageError(const Refusal &refusal)
{
    // The message goes in the third place, standardError, and the output text before it stays
    // empty; --help and --version fill those two the other way round.
    CommandLineOutcome outcome{
        exitUsage, {}, QStringLiteral("cardconsole: %1 (see cardconsole --help)\n").arg(refusalText(refusal)), {}};
    // Kept beside the finished line, so a caller can still ask for the refusal's kind and not only
    // its words.
    outcome.refusal = refusal;
    return outcome;
}

// 0 read as the Port field reads numbers ("0", "$0", "0x0").
bool isPortZero(const QString &text)
{
    try {
        // Text that is no integer throws and counts as not zero, so checkPort() goes on to
        // readPortField() and reports that function's message.
        return readIntegerField(text) == 0;
    } catch (const Failure &) {
        return false;
    }
}

// The option's values, once the parser has read them, into what was
// chosen; or why they cannot be taken.
using Check = std::optional<Refusal> (*)(const QCommandLineParser &parser, const QCommandLineOption &option,
                                         HeadlessOptions &chosen);

// Session options shape both fronts; headless ones need --headless.
enum class Scope { Program, Session, Headless };

// One command line option: how the parser declares it, how --help describes it, and which check
// stores its value. The texts are functions, not strings, so they are put together when the parser
// is built and not while the program's static data is set up.
struct OptionRow {
    // Without the leading dashes. givesHeadlessOption() finds the row again by this name, so it
    // has to be unique in the table.
    const char *name;
    const char *valueName;  // a switch without one
    QString (*description)();
    Scope scope;
    // Null when there is nothing to store, as for --headless, which parseConsoleCommandLine() asks
    // the parser about itself.
    Check check = nullptr;
    // Null means no default: the parser then gives an empty value for an option that is absent,
    // and a check that must tell this from an empty value given asks isSet().
    QString (*defaultValue)() = nullptr;
};

QString defaultPort()
{
    // Taken from the Port field, so the window, the help text and a headless run without --port
    // all start from the same number.
    return OperatorFields::initialText(OperatorField::Port);
}

QString languagesText(const QString &separator)
{
    // The help text joins the codes with a comma, the refusal with " or ".
    return availableLanguages().join(separator);
}

std::optional<Refusal> checkPort(const QCommandLineParser &parser, const QCommandLineOption &option,
                                 HeadlessOptions &chosen)
{
    // The text is stored as typed, not as a number. Without --port it is the row's default, which
    // passes through the same check.
    chosen.port = parser.value(option);
    chosen.freePort = isPortZero(chosen.port);
    try {
        // readPortField() takes 1 to 65535 only, so a zero must skip it: "0" or "0x0" sets
        // freePort and passes, while "70000" is not zero, makes readPortField() throw and is
        // refused with its message.
        if (!chosen.freePort)
            readPortField(chosen.port);
    } catch (const Failure &failure) {
        return Refusal(Refused::port, {failure.message()});
    }
    return std::nullopt;
}

std::optional<Refusal> checkApprovedCard(const QCommandLineParser &parser, const QCommandLineOption &option,
                                         HeadlessOptions &chosen)
{
    chosen.approvedCard = parser.value(option);
    // A text of exactly the limit passes. size() counts UTF-16 units, so a character outside the
    // basic plane counts as two. Without the option the text is empty and passes too.
    if (chosen.approvedCard.size() <= approvedCardFieldLength)
        return std::nullopt;
    return Refusal(Refused::approvedCard, {QString::number(approvedCardFieldLength),
                                           QString::number(chosen.approvedCard.size()), chosen.approvedCard});
}

std::optional<Refusal> checkEndWithInput(const QCommandLineParser &parser, const QCommandLineOption &option,
                                         HeadlessOptions &chosen)
{
    chosen.endWithInput = parser.isSet(option);
    // chosen.commands was stored by the check of the "commands" row, so that row has to stay above
    // "end-with-input" in optionRows; below it, this would see the value from before the command
    // line was applied.
    if (chosen.endWithInput && !chosen.commands)
        return Refusal(Refused::endWithInput, {});
    return std::nullopt;
}

std::optional<Refusal> checkPacing(const QCommandLineParser &parser, const QCommandLineOption &option,
                                   HeadlessOptions &chosen)
{
    // Without --pacing this reads the row's default, the name of SendPacing::Global.
    // sendPacingFromName() must therefore take what sendPacingName() gives, or every command line
    // without the option would be refused.
    const std::optional<SendPacing> pacing = sendPacingFromName(parser.value(option));
    if (!pacing)
        return Refusal(Refused::pacing, {parser.value(option)});
    chosen.session.pacing = *pacing;
    return std::nullopt;
}

std::optional<Refusal> checkCapture(const QCommandLineParser &parser, const QCommandLineOption &option,
                                    HeadlessOptions &chosen)
{
    // An absent option and --capture "" both read as an empty value; only isSet() tells them
    // apart. The first means no capture and passes, the second is refused.
    if (parser.isSet(option) && parser.value(option).isEmpty())
        return Refusal(Refused::capture, {});
    chosen.session.capturePath = parser.value(option);
    return std::nullopt;
}

std::optional<Refusal> checkFaults(const QCommandLineParser &parser, const QCommandLineOption &option,
                                   HeadlessOptions &chosen)
{
    // values() keeps the order of the command line, and the faults are appended in that order,
    // which is the order they are tried in. The first bad one ends the loop; the faults stored
    // before it go no further, because the caller drops everything chosen on a refusal.
    for (const QString &text : parser.values(option)) {
        auto parsed = parseReplyFault(text);
        // The grammar's refusal is moved into the new one, after the option's text as %1, so the
        // final message names both the option and what is wrong inside it.
        if (Refusal *refusal = std::get_if<Refusal>(&parsed))
            return Refusal(Refused::fault, {text}, std::move(*refusal));
        chosen.session.faults << std::get<ReplyFault>(parsed);
    }
    return std::nullopt;
}

std::optional<Refusal> checkBind(const QCommandLineParser &parser, const QCommandLineOption &option,
                                 HeadlessOptions &chosen)
{
    // Leaves bindAddress as it was, without an address, which stands for listening on every local
    // address.
    if (!parser.isSet(option))
        return std::nullopt;
    const QString text = parser.value(option);
    const std::optional<IPv4Address> address = parseDottedDecimal(text);
    if (!address)
        return Refusal(Refused::bindAddress, {text});
    // The system lets a listener bind these, and then no device can ever
    // reach it.
    const std::uint8_t first = (*address)[0];
    if ((first >= 224 && first <= 239) || *address == IPv4Address{255, 255, 255, 255})
        return Refusal(Refused::bindUnreachable, {text});
    chosen.session.bindAddress = address;
    return std::nullopt;
}

std::optional<Refusal> checkAllow(const QCommandLineParser &parser, const QCommandLineOption &option,
                                  HeadlessOptions &chosen)
{
    // Each --allow adds one network, and the first that cannot be parsed refuses the whole command
    // line. Without the option the loop does not run and the list gains nothing.
    for (const QString &text : parser.values(option)) {
        const std::optional<IPv4Network> network = parseIPv4Network(text);
        if (!network)
            return Refusal(Refused::allow, {text});
        chosen.session.allowedNetworks << *network;
    }
    return std::nullopt;
}

std::optional<Refusal> checkStatsEvery(const QCommandLineParser &parser, const QCommandLineOption &option,
                                       HeadlessOptions &chosen)
{
    // The row has no default, so the value of an absent option is empty; toInt() would fail on it
    // and refuse every command line without --stats-every.
    if (!parser.isSet(option))
        return std::nullopt;
    bool whole = false;
    const int seconds = parser.value(option).toInt(&whole);
    // toInt() clears the flag for text that is no whole decimal number and for one too large for
    // an int, so "1.5" and "99999999999" are refused like "0". Both ends are included: 86400, one
    // day, passes.
    if (!whole || seconds < 1 || seconds > 86400)
        return Refusal(Refused::statsEvery, {parser.value(option)});
    chosen.statsEverySeconds = seconds;
    return std::nullopt;
}

std::optional<Refusal> checkLanguage(const QCommandLineParser &parser, const QCommandLineOption &option,
                                     HeadlessOptions &chosen)
{
    chosen.language = parser.value(option);
    // An absent option leaves the language empty and is not looked up. A given one has to match a
    // listed code exactly, capitals included.
    if (parser.isSet(option) && !availableLanguages().contains(chosen.language))
        return Refusal(Refused::language, {languagesText(QStringLiteral(" or ")), chosen.language});
    return std::nullopt;
}

// A switch of the headless console: set or not.
template <bool HeadlessOptions::*member, bool whenSet>
std::optional<Refusal> takeSwitch(const QCommandLineParser &parser, const QCommandLineOption &option,
                                  HeadlessOptions &chosen)
{
    // whenSet is what the member becomes when the switch is given; absent, it becomes the
    // opposite. For --no-auto-approve, whenSet is false: given, true == false stores false;
    // absent, false == false stores true. The member is written either way, so its initial value
    // in HeadlessOptions does not matter here.
    chosen.*member = parser.isSet(option) == whenSet;
    return std::nullopt;
}

// Every option, in the order --help lists them; the checks run in this
// order too, the session's before the headless console's.
const OptionRow optionRows[] = {
    {"headless", nullptr, [] { return QStringLiteral("Run without a window; log lines go to standard output."); },
     Scope::Program},
    {"port", "N",
     [] {
         return QStringLiteral("Port to listen on, 1 to 65535 (%1), or 0 for a free port the system chooses, named on "
                               "the line before \"Listen start\". Needs --headless.")
             .arg(defaultPort());
     },
     Scope::Headless, checkPort, defaultPort},
    {"approved-card", "TEXT",
     [] {
         // The limit is the one checkApprovedCard() compares with, so the help cannot promise
         // another length.
         return QStringLiteral("Card number that is approved, at most %1 characters. Needs --headless.")
             .arg(approvedCardFieldLength);
     },
     Scope::Headless, checkApprovedCard},
    {"no-auto-approve", nullptr,
     [] { return QStringLiteral("Log card reports without answering them. Needs --headless."); }, Scope::Headless,
     takeSwitch<&HeadlessOptions::automaticApproval, false>},
    {"commands", nullptr,
     [] {
#ifdef _WIN32
         // No manual page there: the commands follow the options in --help.
         return QStringLiteral("Read commands from standard input, one a line, as the README and HEADLESS COMMANDS "
                               "below list them; a line it does not take names them all. Needs --headless.");
#else
         return QStringLiteral("Read commands from standard input, one a line, as the README and cardconsole(1) list "
                               "them; a line it does not take names them all. Needs --headless.");
#endif
     },
     Scope::Headless, takeSwitch<&HeadlessOptions::commands, true>},
    {"end-with-input", nullptr,
     [] {
         return QStringLiteral("End, as quit does, once standard input ends: when the rig that started the console "
                               "goes away, however it ended. Needs --commands.");
     },
     Scope::Headless, checkEndWithInput},
    {"json", nullptr,
     [] {
         return QStringLiteral(
             "Write JSON Lines: one object a line, failures as objects with \"error\". Needs --headless.");
     },
     Scope::Headless, takeSwitch<&HeadlessOptions::json, true>},
    {"pacing", "global|device",
     [] {
         return QStringLiteral("How framed sends are paced: global (the default) pauses the whole console 200 ms after "
                               "every framed send; device sends a device's frames at least 200 ms apart and serves "
                               "the others meanwhile, never blocking.");
     },
     Scope::Session, checkPacing, [] { return sendPacingName(SendPacing::Global); }},
    {"capture", "FILE",
     [] { return QStringLiteral("Record the devices' traffic to FILE as a pcap capture, for Wireshark or tshark."); },
     Scope::Session, checkCapture},
    {"fault", "FAULT",
     [] {
         return QStringLiteral("Set a reply fault from the start, as the fault command takes it "
                               "(\"delay 3000 next 5\"); repeatable, tried in order.");
     },
     Scope::Session, checkFaults},
    {"bind", "ADDRESS",
     [] { return QStringLiteral("Listen on this IPv4 address only (every local address without it)."); },
     Scope::Session, checkBind},
    {"allow", "NETWORK/BITS",
     [] {
         return QStringLiteral("Accept devices only from this network, as ADDRESS/BITS (10.0.0.0/8); "
                               "repeatable. Others are reset at once and logged once a minute.");
     },
     Scope::Session, checkAllow},
    {"stats-every", "SECONDS",
     [] {
         return QStringLiteral("Print every device's statistics (as the stats command does) every "
                               "SECONDS, 1 to 86400. Needs --headless.");
     },
     Scope::Headless, checkStatsEvery},
    {"language", "CODE",
     [] {
         return QStringLiteral("Show every text in this language: %1 (ko: the design's own texts, the default).")
             .arg(languagesText(QStringLiteral(", ")));
     },
     Scope::Session, checkLanguage},
};

QCommandLineOption optionOf(const OptionRow &row)
{
    const QString name = QString::fromLatin1(row.name);
    // An option declared without a value name is a switch to Qt. With a name it requires a value,
    // so a bare --port at the end of the line already fails in parse() and never reaches its
    // check.
    if (!row.valueName)
        return QCommandLineOption(name, row.description());
    return QCommandLineOption(name, row.description(), QString::fromLatin1(row.valueName),
                              row.defaultValue ? row.defaultValue() : QString());
}

// The checks of the rows in `scope`, in order; the first refusal.
std::optional<Refusal> runChecks(Scope scope, const QCommandLineParser &parser,
                                 const std::vector<QCommandLineOption> &options, HeadlessOptions &chosen)
{
    // options[i] has to be the option made from optionRows[i]. parseConsoleCommandLine() builds
    // the vector by walking the table in order, without skipping a row.
    for (std::size_t i = 0; i < std::size(optionRows); ++i) {
        const OptionRow &row = optionRows[i];
        if (row.scope != scope || !row.check)
            continue;
        // Checks write into chosen before they may refuse, so after a refusal it is only partly
        // filled and must not be used.
        if (auto refused = row.check(parser, options[i], chosen))
            return refused;
    }
    return std::nullopt;
}

// Whether an option only the headless console takes was given.
bool givesHeadlessOption(const QCommandLineParser &parser)
{
    // Lists only what was actually typed, so the default value of --port does not make every
    // window start look like a headless one.
    const QStringList given = parser.optionNames();
    return std::ranges::any_of(given, [](const QString &name) {
        const auto row = std::ranges::find_if(optionRows,
                                              [&](const OptionRow &r) { return name == QLatin1StringView(r.name); });
        // Session options alone are allowed for the window: --pacing gives false, --port gives
        // true. A name that is not in the table counts as headless too, which also keeps the
        // iterator from being dereferenced at the end; --help and --version have returned before
        // this is asked.
        return row == std::end(optionRows) || row->scope != Scope::Session;
    });
}

}  // namespace

// Works in stages, each ending the call when it has an answer: syntax, --help, --version, stray
// arguments, session options, then the choice between window and headless console. The arguments
// start with the program's name, which the parser skips; without it the first real option would be
// lost.
ConsoleCommandLine parseConsoleCommandLine(const QStringList &arguments, const QString &version)
{
    QCommandLineParser parser;
    // The session options are spelled out here and again in Refused::windowOptions, not taken from
    // the table, so an option added with Scope::Session has to be added to both texts.
    parser.setApplicationDescription(QStringLiteral("Test console for networked card-reader devices.\n"
                                                    "Without options it opens its window; every option but\n"
                                                    "--help, --version, --pacing, --fault, --capture, --bind,\n"
                                                    "--allow and --language needs --headless."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    std::vector<QCommandLineOption> options;
    for (const OptionRow &row : optionRows)
        options.push_back(optionOf(row));
    // The vector is kept after this copy, because runChecks() needs the same options by index.
    parser.addOptions(QList<QCommandLineOption>(options.begin(), options.end()));

    // parse() only reports failure. Qt's process() would print the message and exit by itself, and
    // the caller would get no outcome.
    if (!parser.parse(arguments))
        return usageError(Refusal(Refused::syntax, {parser.errorText()}));
    // --help lists --help-all, which Qt adds; the toolkit's own options it
    // would add mean nothing here, so both print the same text.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all")))
        return CommandLineOutcome{0, parser.helpText(), {}, {}};
    // Asked after --help, so with both given the help is printed. Both come before any check of
    // values, so --version with a bad --port still answers with status 0.
    if (parser.isSet(versionOption))
        return CommandLineOutcome{0, QStringLiteral("cardconsole %1\n").arg(version), {}, {}};
    if (!parser.positionalArguments().isEmpty())
        return usageError(Refusal(Refused::unexpectedArgument, {parser.positionalArguments().first()}));

    HeadlessOptions chosen;
    // Run for both fronts and before the window is told apart, so a bad --pacing value without
    // --headless is refused for its value even when --port stands beside it.
    if (auto refused = runChecks(Scope::Session, parser, options, chosen))
        return usageError(*refused);
    if (!parser.isSet(QStringLiteral("headless"))) {
        if (givesHeadlessOption(parser))
            return usageError(Refusal(Refused::windowOptions, {}));
        // Only the session options and the language go to the window; the other members of chosen
        // have not been checked or filled at this point.
        return WindowOptions{chosen.session, chosen.language};
    }
    // Adds the headless values to the same object that already holds the session's. These checks
    // run even for options that were not given, which is how the default port and the switches get
    // stored.
    if (auto refused = runChecks(Scope::Headless, parser, options, chosen))
        return usageError(*refused);
    return chosen;
}
