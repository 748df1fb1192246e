#include "headless_console.h"

#include "Unit1.h"
#include "console_log.h"
#include "event_dispatch.h"
#include "headless_commands.h"
#include "headless_output.h"
#include "termination.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// Standard output and standard error carry the console's own lines only; the
// toolkit's notes about the missing desktop (XDG_RUNTIME_DIR and the like)
// mean nothing without a window.
void keepToolkitNotesQuiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

}  // namespace

int runHeadlessConsole(int &argc, char *argv[], const HeadlessOptions &options)
{
    qInstallMessageHandler(keepToolkitNotesQuiet);
    qputenv("QT_QPA_PLATFORM", "offscreen");  // the window object exists but is never shown
    QApplication application(argc, argv);
    HeadlessOutput output(options.json ? HeadlessOutput::Format::Json : HeadlessOutput::Format::Text);
    setFailureReporter([&output](const QString &message) { output.writeError(message); });
    TForm1 form;
    output.mirror(form.protocolView());
    output.mirror(form.cardLog());
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&output] { output.flush(); });
    form.setOperatorField(OperatorField::Port, options.port);
    form.setOperatorField(OperatorField::ApprovedCard, options.approvedCard);
    form.setAutomaticApproval(options.automaticApproval);

    // Caught before anything listens: a console that a signal could kill
    // with its output unwritten does not start.
    ConsoleEnd end(form);
    if (!end.installed()) {
        output.writeError(end.installError());
        setFailureReporter({});
        return 1;
    }
    try {
        form.Button1Click();  // CONNECT
    } catch (const Failure &failure) {
        output.writeError(failure.message());
        setFailureReporter({});
        return 1;
    }

    std::unique_ptr<HeadlessCommands> commands;
    if (options.commands) {
        commands = std::make_unique<HeadlessCommands>(
            form, [&output](const QString &why) { output.writeError(why); },
            [&output](const QStringList &entries, const QString &counter) { output.writeList(entries, counter); });
        QObject::connect(commands.get(), &HeadlessCommands::quitRequested, &end, &ConsoleEnd::end);
    }
    const int status = QCoreApplication::exec();
    output.flush();
    setFailureReporter({});
    return status;
}
