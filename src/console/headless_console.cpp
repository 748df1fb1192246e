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

// Card numbers are device bytes: a control character among them (an escape
// sequence, a line break) must not reach the operator's terminal as such.
QString withControlsEscaped(const QString &line)
{
    QString escaped;
    escaped.reserve(line.size());
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            escaped += QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        else
            escaped += c;
    }
    return escaped;
}

void mirror(const ConsoleLog &log)
{
    QObject::connect(&log, &ConsoleLog::lineAppended, [name = log.name()](const QString &line) {
        writeTo(stdout, u'[' + name + QStringLiteral("] ") + withControlsEscaped(line));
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
