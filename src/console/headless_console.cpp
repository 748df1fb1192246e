#include "headless_console.h"

#include "Unit1.h"
#include "console_log.h"
#include "event_dispatch.h"
#include "failure_report.h"
#include "termination.h"

#include <QApplication>
#include <QDateTime>

#include <cstdio>

namespace {

QByteArray stamped(const QString &text)
{
    return (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' + text + u'\n').toUtf8();
}

void writeTo(std::FILE *stream, const QString &text)
{
    const QByteArray line = stamped(text);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stream);
    std::fflush(stream);
}

// Card numbers are device bytes: a control character among them (an escape
// sequence, a line break) must not reach the operator's terminal as such. The
// backslash is escaped too, so that "\x1B" sent as text cannot pass for an
// escaped ESC.
QString withControlsEscaped(const QString &line)
{
    QString escaped;
    escaped.reserve(line.size());
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            escaped += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            escaped += c;
    }
    return escaped;
}

void mirror(ConsoleLog &log)
{
    log.stopKeepingLines();
    QObject::connect(&log, &ConsoleLog::lineAppended, [name = log.name()](const QString &line) {
        writeTo(stdout, u'[' + name + QStringLiteral("] ") + withControlsEscaped(line));
    });
}

void reportOnStandardError(const QString &message)
{
    writeTo(stderr, QStringLiteral("error: ") + failureBoxText(message));
}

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
    setFailureReporter(reportOnStandardError);
    TForm1 form;
    mirror(form.protocolView());
    mirror(form.cardLog());
    form.setOperatorField(OperatorField::Port, options.port);
    form.setOperatorField(OperatorField::ApprovedCard, options.approvedCard);
    form.setAutomaticApproval(options.automaticApproval);

    try {
        form.Button1Click();  // CONNECT
    } catch (const Failure &failure) {
        reportOnStandardError(failure.message());
        return 1;
    }

    // Ends within moments of the request, however deep the handlers are
    // nested: no device is read or accepted any more, the pauses stop
    // waiting (see pending_events.h) and the handlers unwind.
    TerminationRequests termination;
    QObject::connect(&termination, &TerminationRequests::requested, &form, [&form](int) {
        form.ServerSocket1->close();
        QCoreApplication::quit();
    });
    const int status = QCoreApplication::exec();
    std::fflush(stdout);
    return status;
}
