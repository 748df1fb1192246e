#include "headless_console.h"

#include "Unit1.h"
#include "console_log.h"
#include "event_dispatch.h"
#include "failure_report.h"
#include "hex.h"
#include "termination.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>

#include <cstdio>
#include <string>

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

// Both logs' lines on standard output, stamped and labelled. Received bytes
// are written in large pieces (whenever the event loop is about to wait, at
// least every 20 ms, or per 64 KiB), so a stream of device bytes costs one
// write per many lines; every other line is written at once.
class StandardOutputLog {
public:
    void mirror(ConsoleLog &log)
    {
        log.stopKeepingLines();
        QObject::connect(&log, &ConsoleLog::appended, [this, name = log.name().toUtf8()](const LogLine &line) { write(line, name); });
    }

    void flush()
    {
        m_flushedAtMs = QDateTime::currentMSecsSinceEpoch();
        if (!m_buffer.empty()) {
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
            m_buffer.clear();
        }
        std::fflush(stdout);
    }

private:
    static constexpr std::size_t flushThreshold = 1 << 16;
    static constexpr qint64 flushIntervalMs = 20;

    void write(const LogLine &line, const QByteArray &name)
    {
        appendStamp(line.timeMs);
        m_buffer += " [";
        m_buffer.append(name.constData(), std::size_t(name.size()));
        m_buffer += "] ";
        if (line.isFrame()) {
            m_buffer += framePrefix(line.kind);
            const std::size_t at = m_buffer.size();
            m_buffer.resize(at + line.bytes.size() * 3);
            writeHexDumpText(line.bytes, m_buffer.data() + at);
        } else {
            m_buffer += withControlsEscaped(line.text).toStdString();
        }
        m_buffer += '\n';
        if (line.kind != LogLineKind::Received || m_buffer.size() >= flushThreshold
            || line.timeMs - m_flushedAtMs >= flushIntervalMs)
            flush();
    }

    // The local time of the line to the millisecond, worked out once per
    // millisecond.
    void appendStamp(qint64 timeMs)
    {
        if (timeMs != m_stampTimeMs) {
            m_stampTimeMs = timeMs;
            m_stamp = QDateTime::fromMSecsSinceEpoch(timeMs).toString(Qt::ISODateWithMs).toStdString();
        }
        m_buffer += m_stamp;
    }

    std::string m_buffer;
    qint64 m_stampTimeMs = -1;
    qint64 m_flushedAtMs = 0;
    std::string m_stamp;
};

StandardOutputLog *standardOutput = nullptr;

void reportOnStandardError(const QString &message)
{
    if (standardOutput)
        standardOutput->flush();  // the lines before the failure come first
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
    StandardOutputLog output;
    standardOutput = &output;
    output.mirror(form.protocolView());
    output.mirror(form.cardLog());
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&output] { output.flush(); });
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
    output.flush();
    standardOutput = nullptr;
    return status;
}
