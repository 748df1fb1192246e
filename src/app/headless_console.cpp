#include "headless_console.h"

#include "console_end.h"
#include "console_log.h"
#include "console_session.h"
#include "event_dispatch.h"
#include "headless_commands.h"
#include "headless_output.h"
#include "reply_fault.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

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

// --port 0: the system chooses the port, and a rig learns which from the line
// written just before "Listen start". The Port field never takes 0 (CONNECT
// keeps the window's rules), so the listener is opened here without it.
void listenOnFreePort(ConsoleSession &session, HeadlessOutput &output)
{
    TServerSocket &listener = *session.ServerSocket1;
    listener.onListen = [&listener, &output, listenStart = listener.onListen] {
        output.writeListening(listener.localPort());
        if (listenStart)
            listenStart();
    };
    listener.setPort(0);
    listener.open();
}

}  // namespace

int runHeadlessConsole(int &argc, char *argv[], const HeadlessOptions &options)
{
    qInstallMessageHandler(keepToolkitNotesQuiet);
    QCoreApplication application(argc, argv);
    HeadlessOutput output(options.json ? OutputFormat::Kind::Json : OutputFormat::Kind::Text);
    setFailureReporter([&output](const QString &message) { output.writeError(message); });
    ConsoleSession session(options.pacing);
    output.mirror(session.protocolView());
    output.mirror(session.cardLog());
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&output] { output.flush(); });
    session.setField(OperatorField::Port, options.port);
    session.setField(OperatorField::ApprovedCard, options.approvedCard);
    session.setAutomaticApproval(options.automaticApproval);
    for (const QString &fault : options.faults)
        session.addReplyFault(std::get<ReplyFault>(parseReplyFault(fault)));

    // Caught before anything listens: a console that a signal could kill
    // with its output unwritten does not start.
    ConsoleEnd end(session);
    if (!end.installed()) {
        output.writeError(end.installError());
        setFailureReporter({});
        return 1;
    }
    // Before listening, so the capture holds every connection whole.
    if (!options.capture.isEmpty()) {
        QString error;
        if (!session.startCapture(options.capture, &error)) {
            output.writeError(QStringLiteral("Cannot record a capture to %1: %2").arg(options.capture, error));
            setFailureReporter({});
            return 1;
        }
        QObject::connect(&session, &ConsoleSession::captureFailed, [&output, &session](const QString &error) {
            output.writeError(QStringLiteral("Recording the capture to %1 stopped: %2").arg(session.capturePath(), error));
        });
    }
    try {
        if (options.freePort)
            listenOnFreePort(session, output);
        else
            session.startListening();
    } catch (const Failure &failure) {
        output.writeError(failure.message());
        setFailureReporter({});
        return 1;
    }

    std::unique_ptr<HeadlessCommands> commands;
    if (options.commands) {
        commands = std::make_unique<HeadlessCommands>(
            session, [&output](const QString &why) { output.writeError(why); },
            [&output](const QStringList &entries, int count) { output.writeList(entries, count); });
        QObject::connect(commands.get(), &HeadlessCommands::quitRequested, &end, &ConsoleEnd::end);
    }
    const int status = QCoreApplication::exec();
    output.flush();
    setFailureReporter({});
    return status;
}
