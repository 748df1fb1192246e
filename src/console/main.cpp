// cardconsole: the server side for networked card-reader devices. Without
// arguments it is the window; with --headless it runs the same console
// without one.
#include "Unit1.h"
#include "event_dispatch.h"
#include "failure_report.h"
#include "headless_console.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Tells a mistake on the command line apart from EXIT_FAILURE, which a missing display gives.
constexpr int exitUsage = 2;

// Judges from the environment whether a window can open. An unset platform, or one starting with
// "xcb", needs a non-empty DISPLAY or WAYLAND_DISPLAY; with neither the answer is false.
bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;  // offscreen, wayland, vnc ...: Qt decides
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int runWindow(int argc, char *argv[])
{
    // Checked first because QApplication aborts the process when it cannot reach a display,
    // without this advice or this exit status.
    if (!hasDisplay()) {
        std::fputs("cardconsole: no display to show the window on (DISPLAY is not set); "
                   "start it from a desktop session, under xvfb-run, or with --headless\n", stderr);
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    // Set before the form is built, so a failure reported during its construction already gets a
    // box.
    setFailureReporter(showFailureBox);
    TForm1 Form1;
    Form1.show();
    return application.exec();
}

int usageError(const QString &message)
{
    std::fprintf(stderr, "cardconsole: %s (see cardconsole --help)\n", qUtf8Printable(message));
    return exitUsage;
}

// Reads the options with a plain core application, so that --help,
// --version and mistakes need no GUI set-up at all. Without a result the
// program ends with exitStatus.
std::optional<HeadlessOptions> parseOptions(int argc, char *argv[], int &exitStatus)
{
    // A local object, gone when this function returns: Qt allows one application object at a time,
    // and runHeadless() makes a QApplication afterwards.
    QCoreApplication parsing(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(CARDCONSOLE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Test console for networked card-reader devices.\n"
                                                    "Without options it opens its window."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption headless(QStringLiteral("headless"), QStringLiteral("Run without a window; log lines go to standard output."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (8111)."), QStringLiteral("N"), QStringLiteral("8111"));
    const QCommandLineOption approvedCard(QStringLiteral("approved-card"), QStringLiteral("Card number that is approved."), QStringLiteral("TEXT"));
    const QCommandLineOption noAutoApprove(QStringLiteral("no-auto-approve"), QStringLiteral("Log card reports without answering them."));
    parser.addOptions({headless, port, approvedCard, noAutoApprove});

    exitStatus = EXIT_SUCCESS;
    // parse() leaves errors, help and version to this chain, where process() would exit by itself.
    // The order decides between them: --help wins over a stray argument, and "--port 9000" alone
    // gets as far as the --headless check and is refused.
    if (!parser.parse(QCoreApplication::arguments())) {
        exitStatus = usageError(parser.errorText());
    } else if (parser.isSet(helpOption)) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
    } else if (parser.isSet(versionOption)) {
        std::printf("cardconsole %s\n", CARDCONSOLE_VERSION);
    } else if (!parser.positionalArguments().isEmpty()) {
        exitStatus = usageError(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    } else if (!parser.isSet(headless)) {
        exitStatus = usageError(QStringLiteral("the window takes no options; add --headless to run without it"));
    } else {
        // The values are positional, so their order must match the fields of HeadlessOptions. The
        // port is passed on as typed, and the last option is inverted.
        return HeadlessOptions{parser.value(port), parser.value(approvedCard), !parser.isSet(noAutoApprove)};
    }
    return std::nullopt;
}

int runHeadless(int argc, char *argv[])
{
    int exitStatus = EXIT_SUCCESS;
    const std::optional<HeadlessOptions> options = parseOptions(argc, argv, exitStatus);
    if (!options)
        return exitStatus;
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");  // the window object exists but is never shown
    QApplication application(argc, argv);
    return runHeadlessConsole(*options);
}

}  // namespace

int main(int argc, char *argv[])
{
    // A single argument is enough to leave the window path, so --help and --version work without a
    // display.
    return argc > 1 ? runHeadless(argc, argv) : runWindow(argc, argv);
}
