#include "headless_console.h"

#include "Unit1.h"
#include "console_log.h"
#include "event_dispatch.h"
#include "failure_report.h"
#include "unix_signals.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>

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

void mirror(const ConsoleLog &log)
{
    QObject::connect(&log, &ConsoleLog::lineAppended, [name = log.name()](const QString &line) {
        writeTo(stdout, u'[' + name + QStringLiteral("] ") + line);
    });
}

void reportOnStandardError(const QString &message)
{
    writeTo(stderr, QStringLiteral("error: ") + failureBoxText(message));
}

}  // namespace

int runHeadlessConsole(const HeadlessOptions &options)
{
    setFailureReporter(reportOnStandardError);
    TForm1 form;
    mirror(form.protocolView());
    mirror(form.cardLog());
    form.findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(options.port);
    form.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(options.approvedCard);
    form.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(options.automaticApproval);

    try {
        form.Button1Click();  // CONNECT
    } catch (const Failure &failure) {
        reportOnStandardError(failure.message());
        return 1;
    }

    TerminationRequests termination;
    QObject::connect(&termination, &TerminationRequests::requested, qApp, [](int) { QCoreApplication::quit(); });
    return QCoreApplication::exec();
}
