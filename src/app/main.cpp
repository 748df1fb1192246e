// SPDX-License-Identifier: GPL-3.0-or-later
// cardconsole: the server side for networked card-reader devices. Without
// arguments it is the window; with --headless it runs the same console
// without one.
#include "console_language.h"
#include "console_options.h"
#include "event_dispatch.h"
#include "failure_box.h"
#include "headless_console.h"
#include "language_menu.h"
#include "log_view.h"
#include "log_view_settings.h"
#include "process_limits.h"
#include "session_texts.h"
#include "window_console.h"
#include "window_memory.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif
#ifdef CARDCONSOLE_MANUAL_HEADER
#include CARDCONSOLE_MANUAL_HEADER
#endif

namespace {

// The program's own streams as on Linux: its bytes as they are (the C
// runtime would turn each line end into CR LF), and a console that shows
// and takes the UTF-8 they are written in. A reader of standard output
// that goes away is a reason to end, seen as EPIPE on the next write
// (HeadlessOutput), not a kill.
void prepareStandardStreams()
{
#ifdef _WIN32
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
#else
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// Started from Explorer, the window has a console window of its own that
// shows nothing: it goes. Started from a console, the window leaves it be.
void leaveAConsoleMadeForUs()
{
#ifdef _WIN32
    DWORD processes[2];
    if (::GetConsoleProcessList(processes, 2) == 1)
        ::FreeConsole();
#endif
}

// The toolkit, its display connection and helper threads, the signal pipe
// and the listener take about ten descriptors before any device connects;
// with fewer the toolkit aborts somewhere inside.
constexpr long fewestDescriptors = 16;

// False, having said why, when the descriptor limit leaves the console too
// few to start with.
bool enoughDescriptors(long limit)
{
    if (limit < 0 || limit >= fewestDescriptors)
        return true;
    std::fprintf(stderr,
                 "cardconsole: the open-file limit is %ld descriptors; the console needs at least %ld "
                 "to start (raise it with ulimit -n)\n",
                 limit, fewestDescriptors);
    return false;
}

bool hasDisplay()
{
#ifdef _WIN32
    return true;  // Windows always has its desktop
#endif
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;  // offscreen, wayland, vnc ...: Qt decides
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The toolkit ends the program with an abort and a core dump when no display
// platform starts (a DISPLAY nobody serves, a platform that does not exist).
// Its notes are passed on as they come; the fatal one becomes one line and
// a plain failure status.
void endWithoutPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
        return;
    }
    std::fputs("cardconsole: the window cannot be shown: no display platform could be started (see above); "
               "start it from a desktop session, under xvfb-run, or with --headless\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

int runWindow(int argc, char *argv[], long descriptorLimit, const SessionOptions &options, const QString &language = {})
{
    if (!enoughDescriptors(descriptorLimit))
        return EXIT_FAILURE;
    if (!hasDisplay()) {
        std::fputs("cardconsole: no display to show the window on (DISPLAY is not set); "
                   "start it from a desktop session, under xvfb-run, or with --headless\n",
                   stderr);
        return EXIT_FAILURE;
    }
    // The user's settings (the log views' columns) live under this name.
    QCoreApplication::setOrganizationName(QStringLiteral("cardconsole"));
    leaveAConsoleMadeForUs();
    const QtMessageHandler previousHandler = qInstallMessageHandler(endWithoutPlatform);
    QApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    // The command line's choice, else the one the operator made in the
    // window last; on a first start the design's Korean, in which every
    // text added since is Korean too.
    const bool chosen = installLanguage(language.isEmpty() ? rememberedLanguage() : language);
    if (!chosen)
        installLanguage(QStringLiteral("ko"));
    setFailureReporter(showFailureBox);
    WindowConsole console(options);
    if (!console.end.installed()) {
        std::fprintf(stderr, "cardconsole: %s\n", qUtf8Printable(console.end.installError()));
        return EXIT_FAILURE;
    }
    // A capture the command line asked for and cannot have is a mistake in
    // the command, said where it was typed.
    if (QString error; !console.form.session().applyStartOptions(&error)) {
        // Said in the terminal's words, as every other mistake in the
        // command is, unless a language was chosen.
        if (!chosen)
            removeTranslations();
        std::fprintf(stderr, "cardconsole: %s\n",
                     qUtf8Printable(SessionTexts::cannotRecordCapture(options.capturePath, error)));
        return EXIT_FAILURE;
    }
    for (LogView *view : console.form.findChildren<LogView *>())
        rememberColumnOptions(*view, view->objectName());
    new WindowMemory(console.form);
    console.frame.show();
    return application.exec();
}

// Any argument at all: the options are read first; --pacing alone still
// opens the window.
int runWithOptions(int argc, char *argv[], long descriptorLimit)
{
    // The options are read with a plain core application, so that --help,
    // --version and mistakes need no GUI set-up at all.
    ConsoleCommandLine commandLine;
    {
        QCoreApplication parsing(argc, argv);
        commandLine = parseConsoleCommandLine(QCoreApplication::arguments(), QStringLiteral(CARDCONSOLE_VERSION));
    }
    if (const auto *outcome = std::get_if<CommandLineOutcome>(&commandLine)) {
        std::fputs(qUtf8Printable(outcome->standardOutput), stdout);
#ifdef CARDCONSOLE_MANUAL_HEADER
        // No man on Windows: the manual page's own parts follow the options.
        if (outcome->exitStatus == 0 && outcome->standardOutput.startsWith(u"Usage:"))
            std::fputs(manualText, stdout);
#endif
        std::fputs(qUtf8Printable(outcome->standardError), stderr);
        return outcome->exitStatus;
    }
    if (const auto *window = std::get_if<WindowOptions>(&commandLine))
        return runWindow(argc, argv, descriptorLimit, window->session, window->language);
    if (!enoughDescriptors(descriptorLimit))
        return EXIT_FAILURE;
    return runHeadlessConsole(argc, argv, std::get<HeadlessOptions>(commandLine));
}

}  // namespace

int main(int argc, char *argv[])
{
    // Before anything opens a descriptor that could take a closed stream's
    // number.
    openClosedStandardStreams();
    prepareStandardStreams();
    // Every device holds a descriptor: take all the system allows.
    const long descriptorLimit = raiseOpenFileLimit();
    return argc > 1 ? runWithOptions(argc, argv, descriptorLimit)
                    : runWindow(argc, argv, descriptorLimit, SessionOptions{});
}
