// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_console.h"

#include "console_end.h"
#include "console_language.h"
#include "console_log.h"
#include "console_session.h"
#include "device_statistics.h"
#include "event_dispatch.h"
#include "headless_commands.h"
#include "headless_output.h"
#include "pending_events.h"
#include "session_texts.h"
#include "stats_output.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Standard output and standard error carry the console's own lines only:
// the toolkit's warnings and notes are left out, its critical and fatal
// messages kept.
void keepToolkitNotesQuiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

}  // namespace

int runHeadlessConsole(int &argc, char *argv[], const HeadlessOptions &options)
{
    qInstallMessageHandler(keepToolkitNotesQuiet);
    QCoreApplication application(argc, argv);
    // Before anything makes a text; without --language, the design's texts.
    if (!options.language.isEmpty())
        installLanguage(options.language);
    HeadlessOutput output(options.json ? OutputFormat::Kind::Json : OutputFormat::Kind::Text);
    setFailureReporter([&output](const QString &message) { output.writeError(message); });
    ConsoleSession session(options.session);
    output.mirror(session.protocolView());
    output.mirror(session.cardLog());
    output.setHoldDevices([&session](bool held) { session.ServerSocket1->holdDevices(held); });
    DeviceStatistics statistics(session.events());
    StatsOutput stats(statistics, output);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     [&output] { output.flush(); });
    setBeforePauseBlocks([&output] { output.flush(); });
    struct PauseHandOverEnds {
        ~PauseHandOverEnds() { setBeforePauseBlocks({}); }
    } pauseHandOverEnds;
    session.setField(OperatorField::Port, options.port);
    session.setField(OperatorField::ApprovedCard, options.approvedCard);
    session.setAutomaticApproval(options.automaticApproval);

    // Caught before anything listens: a console that a signal could kill
    // with its output unwritten does not start.
    ConsoleEnd end(session);
    if (!end.installed()) {
        output.writeError(end.installError());
        setFailureReporter({});
        return 1;
    }
    // Before listening, so the capture holds every connection whole.
    QString error;
    if (!session.applyStartOptions(&error)) {
        output.writeError(SessionTexts::cannotRecordCapture(options.session.capturePath, error),
                          QStringLiteral("capture"));
        setFailureReporter({});
        return 1;
    }
    QObject::connect(
        &session.events(), &SessionEvents::captureFailed, [&output](const SessionEvent::CaptureFailed &failed) {
            output.writeError(SessionTexts::captureStopped(failed.path, failed.error), QStringLiteral("capture"));
        });
    // Standard error can name the device whose answer a failure ended,
    // where the failure itself names none (a box keeps the designed text).
    QObject::connect(
        &session.events(), &SessionEvents::cardAnswered, [&output](const SessionEvent::CardAnswered &answered) {
            if (answered.loss == SessionEvent::Loss::CommandFailed)
                output.writeError(SessionTexts::answerNotSent(answered.reportAddress,
                                                              answered.answer == SessionEvent::Answer::Approve),
                                  QStringLiteral("answer_not_sent"));
        });
    output.deferHandOver(true);
    try {
        if (options.freePort) {
            // A rig learns the port the system chose from the line just
            // before "Listen start".
            QObject::connect(
                &session.events(), &SessionEvents::listenerBound, &output,
                [&output](const SessionEvent::ListenerBound &bound) { output.writeListening(bound.port); });
            session.listenOn(0);
        } else {
            session.startListening();
        }
        output.deferHandOver(false);
    } catch (const Failure &failure) {
        output.deferHandOver(false);
        output.writeError(failure.message());
        setFailureReporter({});
        return 1;
    }

    std::unique_ptr<HeadlessCommands> commands;
    if (options.commands) {
        commands = std::make_unique<HeadlessCommands>(
            session, [&output](const QString &why, const QString &kind) { output.writeError(why, kind); },
            [&output](const ClientListing &list) { output.writeList(list); });
        QObject::connect(commands.get(), &HeadlessCommands::quitRequested, &end, &ConsoleEnd::end);
        if (options.endWithInput)
            QObject::connect(commands.get(), &HeadlessCommands::inputEnded, &end, &ConsoleEnd::end);
        commands->setStatsPrinter([&stats](std::function<void()> written) { stats.request(std::move(written)); });
    }
    QTimer statsTimer;
    if (options.statsEverySeconds > 0) {
        QObject::connect(&statsTimer, &QTimer::timeout, [&stats] { stats.request(); });
        statsTimer.start(options.statsEverySeconds * 1000);
    }
    const int status = QCoreApplication::exec();
    output.finish();
    setFailureReporter({});
    return status;
}
