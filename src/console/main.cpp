// cardconsole: the server side for networked card-reader devices.
#include "Unit1.h"
#include "event_dispatch.h"
#include "failure_report.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;  // offscreen, wayland, vnc ...: Qt decides
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char *argv[])
{
    if (!hasDisplay()) {
        std::fputs("cardconsole: no display to show the window on (DISPLAY is not set); "
                   "start it from a desktop session, or under xvfb-run\n", stderr);
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    setFailureReporter(showFailureBox);
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
