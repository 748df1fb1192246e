#include "headless_commands.h"

#include "console_session.h"
#include "event_dispatch.h"
#include "termination_request.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <utility>
#include <unistd.h>

namespace {
// What an operator can type into these fields.
constexpr qsizetype indexFieldLength = OperatorFields::typingLimit(OperatorField::Index);
constexpr qsizetype deviceIdFieldLength = OperatorFields::typingLimit(OperatorField::DeviceId);
constexpr qsizetype approvedCardFieldLength = OperatorFields::typingLimit(OperatorField::ApprovedCard);
// Standard input taken in one turn of the event loop, so that a writer that
// never stops cannot keep the devices waiting.
constexpr qsizetype inputPerTurn = 64 * 1024;
// Command text read while a command runs (its pause lets input in); past
// this, input stays in the pipe until the commands before it have run.
constexpr qsizetype maxQueuedLength = 1024 * 1024;
}  // namespace

HeadlessCommands::HeadlessCommands(ConsoleSession &session, std::function<void(const QString &)> reportError,
                                   std::function<void(const QStringList &, const QString &)> printList, QObject *parent)
    : QObject(parent), m_session(session), m_reportError(std::move(reportError)), m_printList(std::move(printList))
{
    m_inputFlags = ::fcntl(STDIN_FILENO, F_GETFL);
    ::fcntl(STDIN_FILENO, F_SETFL, m_inputFlags | O_NONBLOCK);
    m_input = new QSocketNotifier(qintptr(STDIN_FILENO), QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, &HeadlessCommands::readInput);
}

HeadlessCommands::~HeadlessCommands()
{
    ::fcntl(STDIN_FILENO, F_SETFL, m_inputFlags);
}

QString HeadlessCommands::usage()
{
    return QStringLiteral("commands: poll INDEX ID, ok INDEX ID, error INDEX ID, version, retry, send INDEX TEXT, "
                          "clear, list, approved CARD, auto on|off, quit");
}

void HeadlessCommands::readInput()
{
    char chunk[16 * 1024];
    for (qsizetype taken = 0; taken < inputPerTurn;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got > 0) {
            taken += got;
            takeLines(QByteArrayView(chunk, got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0) {
            // The end of the input ends the commands, not the console.
            m_inputEnded = true;
            m_input->setEnabled(false);
            if (!m_partial.isEmpty())
                endLine({});
            m_dropping = false;
        }
        break;
    }
    if (m_queuedLength >= maxQueuedLength)
        m_input->setEnabled(false);  // the rest waits in the pipe; runQueued reads on
    runQueued();
}

// Only the new bytes are searched for line ends: the partial line before
// them holds none.
void HeadlessCommands::takeLines(QByteArrayView bytes)
{
    for (qsizetype newline; (newline = bytes.indexOf('\n')) >= 0; bytes = bytes.sliced(newline + 1))
        endLine(bytes.first(newline));
    if (m_dropping)
        return;
    // One byte more than a line may hold: it may be the CR of a CR LF.
    if (m_partial.size() + bytes.size() > maxLineBytes + 1) {
        m_partial.clear();
        m_dropping = true;
        reportLongLine();
        return;
    }
    m_partial.append(bytes);
}

void HeadlessCommands::endLine(QByteArrayView tail)
{
    if (std::exchange(m_dropping, false))
        return;  // the end of a line already refused
    QByteArray line = std::exchange(m_partial, {});
    line.append(tail);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > maxLineBytes) {
        reportLongLine();
        return;
    }
    QueuedLine queued{QString::fromUtf8(line)};
    m_queuedLength += queued.text.size();
    m_queued << std::move(queued);
}

// Queued, so that it comes after the errors and output of the commands
// before it.
void HeadlessCommands::reportLongLine()
{
    m_queued << QueuedLine{{}, true};
}

void HeadlessCommands::runQueued()
{
    if (m_running)
        return;  // a handler further up is pausing; it goes on with the queue
    m_running = true;
    // Nothing runs after `quit` or another request to end.
    while (!m_queued.isEmpty() && !terminationRequested()) {
        const QueuedLine line = m_queued.takeFirst();
        m_queuedLength -= line.text.size();
        if (line.tooLong)
            m_reportError(QStringLiteral("a command line takes at most %1 bytes; ignored up to its end").arg(maxLineBytes));
        else
            run(line.text);
    }
    m_running = false;
    if (!m_inputEnded)
        m_input->setEnabled(true);
}

void HeadlessCommands::run(const QString &line)
{
    const QString command = line.section(u' ', 0, 0, QString::SectionSkipEmpty);
    const QStringList arguments = line.split(u' ', Qt::SkipEmptyParts).mid(1);
    const auto refuse = [&](const QString &why) { m_reportError(why + QStringLiteral(" (") + usage() + u')'); };
    const auto expect = [&](qsizetype count) {
        if (arguments.size() == count)
            return true;
        refuse(QStringLiteral("'%1' takes %2 argument%3, not %4").arg(command).arg(count).arg(count == 1 ? "" : "s").arg(arguments.size()));
        return false;
    };
    const auto fits = [&](const QString &what, const QString &text, qsizetype length) {
        if (text.size() <= length)
            return true;
        refuse(QStringLiteral("%1 takes at most %2 character%3 as its field does: %4").arg(what).arg(length).arg(length == 1 ? "" : "s").arg(text));
        return false;
    };
    ConsoleSession &session = m_session;
    const auto press = [&session](void (ConsoleSession::*command)()) {
        dispatchEvent([&session, command] { (session.*command)(); });
    };

    if (line.trimmed().isEmpty())
        return;
    if (command == "poll" || command == "ok" || command == "error") {
        if (!expect(2) || !fits("INDEX", arguments[0], indexFieldLength) || !fits("ID", arguments[1], deviceIdFieldLength))
            return;
        m_session.setField(OperatorField::Index, arguments[0]);
        m_session.setField(OperatorField::DeviceId, arguments[1]);
        press(command == "poll" ? &ConsoleSession::pollDevice : command == "ok" ? &ConsoleSession::approveDevice : &ConsoleSession::rejectDevice);
    } else if (command == "version" || command == "retry") {
        if (expect(0))
            press(command == "version" ? &ConsoleSession::requestVersion : &ConsoleSession::requestRetry);
    } else if (command == "send") {
        if (arguments.size() < 1) {
            expect(1);
            return;
        }
        if (!fits("INDEX", arguments[0], indexFieldLength))
            return;
        // The text is the rest of the line as typed, spaces included.
        const qsizetype indexAt = line.indexOf(arguments[0], line.indexOf(command) + command.size());
        m_session.setField(OperatorField::Index, arguments[0]);
        m_session.setField(OperatorField::FreeText, line.mid(indexAt + arguments[0].size() + 1));
        press(&ConsoleSession::sendFreeText);
    } else if (command == "clear") {
        if (expect(0))
            press(&ConsoleSession::clearLogs);
    } else if (command == "list") {
        if (!expect(0))
            return;
        press(&ConsoleSession::refreshClientList);
        m_printList(m_session.clientListEntries(), QString::number(m_session.shownConnectionCount()));
    } else if (command == "approved") {
        if (arguments.size() > 1 && !expect(1))
            return;
        const QString card = arguments.value(0);
        if (fits("CARD", card, approvedCardFieldLength))
            m_session.setField(OperatorField::ApprovedCard, card);
    } else if (command == "auto") {
        if (!expect(1))
            return;
        if (arguments[0] != "on" && arguments[0] != "off") {
            refuse(QStringLiteral("'auto' takes on or off, not %1").arg(arguments[0]));
            return;
        }
        m_session.setAutomaticApproval(arguments[0] == "on");
    } else if (command == "quit") {
        if (expect(0))
            emit quitRequested();
    } else {
        refuse(QStringLiteral("unknown command '%1'").arg(command));
    }
}
