// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_options.h"

#include "console_language.h"
#include "failure.h"
#include "number_field.h"
#include "operator_fields.h"
#include "reply_fault.h"

#include <QCommandLineParser>

#include <algorithm>

namespace {

// The approved card number field takes what an operator could type there.
constexpr qsizetype approvedCardFieldLength = OperatorFields::typingLimit(OperatorField::ApprovedCard);

CommandLineOutcome usageError(const QString &message)
{
    return {exitUsage, {}, QStringLiteral("cardconsole: %1 (see cardconsole --help)\n").arg(message)};
}

// 0 read as the Port field reads numbers ("0", "$0", "0x0").
bool isPortZero(const QString &text)
{
    try {
        return readIntegerField(text) == 0;
    } catch (const Failure &) {
        return false;
    }
}

}  // namespace

ConsoleCommandLine parseConsoleCommandLine(const QStringList &arguments, const QString &version)
{
    const QString defaultPort = OperatorFields::initialText(OperatorField::Port);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Test console for networked card-reader devices.\n"
                                                    "Without options it opens its window; every option but\n"
                                                    "--help, --version, --pacing, --fault, --capture, --bind,\n"
                                                    "--allow and --language needs --headless."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Run without a window; log lines go to standard output."));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Port to listen on, 1 to 65535 (%1), or 0 for a free port the system chooses, named on the line "
                       "before \"Listen start\". Needs --headless.")
            .arg(defaultPort),
        QStringLiteral("N"), defaultPort);
    const QCommandLineOption approvedCard(
        QStringLiteral("approved-card"),
        QStringLiteral("Card number that is approved, at most %1 characters. Needs --headless.")
            .arg(approvedCardFieldLength),
        QStringLiteral("TEXT"));
    const QCommandLineOption noAutoApprove(
        QStringLiteral("no-auto-approve"),
        QStringLiteral("Log card reports without answering them. Needs --headless."));
    const QCommandLineOption commands(
        QStringLiteral("commands"),
        QStringLiteral("Read commands from standard input, one a line, as the README and cardconsole(1) list them; a "
                       "line it does not take names them all. Needs --headless."));
    const QCommandLineOption endWithInput(
        QStringLiteral("end-with-input"),
        QStringLiteral("End, as quit does, once standard input ends: when the rig that started the console goes "
                       "away, however it ended. Needs --commands."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("Write JSON Lines: one object a line, failures as objects with \"error\". Needs --headless."));
    const QCommandLineOption pacing(
        QStringLiteral("pacing"),
        QStringLiteral("How framed sends are paced: global (the default) pauses the whole console 200 ms after "
                       "every framed send; device sends a device's frames at least 200 ms apart and serves "
                       "the others meanwhile, never blocking."),
        QStringLiteral("global|device"), sendPacingName(SendPacing::Global));
    const QCommandLineOption capture(
        QStringLiteral("capture"),
        QStringLiteral("Record the devices' traffic to FILE as a pcap capture, for Wireshark or tshark."),
        QStringLiteral("FILE"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Set a reply fault from the start, as the fault command takes it "
                                                  "(\"delay 3000 next 5\"); repeatable, tried in order."),
                                   QStringLiteral("FAULT"));
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("Listen on this IPv4 address only (every local address without it)."),
                                  QStringLiteral("ADDRESS"));
    const QCommandLineOption allow(
        QStringLiteral("allow"),
        QStringLiteral("Accept devices only from this network, as ADDRESS/BITS (10.0.0.0/8); "
                       "repeatable. Others are reset at once and logged once a minute."),
        QStringLiteral("NETWORK/BITS"));
    const QCommandLineOption statsEvery(
        QStringLiteral("stats-every"),
        QStringLiteral("Print every device's statistics (as the stats command does) every "
                       "SECONDS, 1 to 86400. Needs --headless."),
        QStringLiteral("SECONDS"));
    const QStringList languages = availableLanguages();
    const QCommandLineOption language(
        QStringLiteral("language"),
        QStringLiteral("Show every text in this language: %1 (ko: the design's own texts, "
                       "the default).")
            .arg(languages.join(QStringLiteral(", "))),
        QStringLiteral("CODE"));
    parser.addOptions({headless, port, approvedCard, noAutoApprove, commands, endWithInput, json, pacing, capture,
                       fault, bind, allow, statsEvery, language});

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // --help lists --help-all, which Qt adds; the toolkit's own options it
    // would add mean nothing here, so both print the same text.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all")))
        return CommandLineOutcome{0, parser.helpText(), {}};
    if (parser.isSet(versionOption))
        return CommandLineOutcome{0, QStringLiteral("cardconsole %1\n").arg(version), {}};
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    SessionOptions session;
    const std::optional<SendPacing> chosenPacing = sendPacingFromName(parser.value(pacing));
    if (!chosenPacing)
        return usageError(QStringLiteral("--pacing takes global or device, not '%1'").arg(parser.value(pacing)));
    session.pacing = *chosenPacing;
    if (parser.isSet(capture) && parser.value(capture).isEmpty())
        return usageError(QStringLiteral("--capture needs a file name"));
    session.capturePath = parser.value(capture);
    for (const QString &text : parser.values(fault)) {
        const auto parsed = parseReplyFault(text);
        if (const QString *refusal = std::get_if<QString>(&parsed))
            return usageError(QStringLiteral("--fault \"%1\": %2").arg(text, *refusal));
        session.faults << std::get<ReplyFault>(parsed);
    }
    if (parser.isSet(bind)) {
        session.bindAddress = parseDottedDecimal(parser.value(bind));
        if (!session.bindAddress)
            return usageError(
                QStringLiteral("--bind takes an IPv4 address such as 192.168.0.10, not '%1'").arg(parser.value(bind)));
        // The system lets a listener bind these, and then no device can
        // ever reach it.
        const std::uint8_t first = (*session.bindAddress)[0];
        if ((first >= 224 && first <= 239) || *session.bindAddress == IPv4Address{255, 255, 255, 255})
            return usageError(QStringLiteral("--bind takes an address of this machine that devices can connect to, "
                                             "not the multicast or broadcast address %1")
                                  .arg(parser.value(bind)));
    }
    for (const QString &text : parser.values(allow)) {
        const std::optional<IPv4Network> network = parseIPv4Network(text);
        if (!network)
            return usageError(
                QStringLiteral("--allow takes a network as ADDRESS/BITS, such as 10.0.0.0/8, not '%1'").arg(text));
        session.allowedNetworks << *network;
    }
    if (parser.isSet(language) && !languages.contains(parser.value(language)))
        return usageError(QStringLiteral("--language takes %1, not '%2'")
                              .arg(languages.join(QStringLiteral(" or ")), parser.value(language)));
    if (!parser.isSet(headless)) {
        const QStringList sessionOptions = pacing.names() + fault.names() + capture.names() + bind.names()
                                         + allow.names() + language.names();
        const QStringList given = parser.optionNames();
        if (std::any_of(given.begin(), given.end(),
                        [&](const QString &name) { return !sessionOptions.contains(name); }))
            return usageError(QStringLiteral("the window takes no options but --pacing, --fault, --capture, --bind, "
                                             "--allow and --language; add --headless to run without it"));
        return WindowOptions{session, parser.value(language)};
    }

    HeadlessOptions options{session,
                            parser.value(port),
                            parser.value(approvedCard),
                            !parser.isSet(noAutoApprove),
                            parser.isSet(commands),
                            parser.isSet(endWithInput),
                            parser.isSet(json),
                            0,
                            {}};
    options.freePort = isPortZero(options.port);
    try {
        if (!options.freePort)
            readPortField(options.port);
    } catch (const Failure &failure) {
        return usageError(QStringLiteral("--port: ") + failure.message());
    }
    if (options.approvedCard.size() > approvedCardFieldLength)
        return usageError(QStringLiteral("--approved-card takes at most %1 characters, not %2: %3")
                              .arg(approvedCardFieldLength)
                              .arg(options.approvedCard.size())
                              .arg(options.approvedCard));
    if (options.endWithInput && !options.commands)
        return usageError(QStringLiteral("--end-with-input needs --commands: without them standard input is not read"));
    options.language = parser.value(language);
    if (parser.isSet(statsEvery)) {
        bool whole = false;
        const int seconds = parser.value(statsEvery).toInt(&whole);
        if (!whole || seconds < 1 || seconds > 86400)
            return usageError(QStringLiteral("--stats-every takes whole seconds from 1 to 86400, not '%1'")
                                  .arg(parser.value(statsEvery)));
        options.statsEverySeconds = seconds;
    }
    return options;
}
