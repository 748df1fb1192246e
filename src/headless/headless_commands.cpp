#include "headless_commands.h"

#include "console_session.h"
#include "event_dispatch.h"
#include "stdin_line_reader.h"

#include <utility>

namespace {
// What an operator can type into these fields.
constexpr qsizetype indexFieldLength = OperatorFields::typingLimit(OperatorField::Index);
constexpr qsizetype deviceIdFieldLength = OperatorFields::typingLimit(OperatorField::DeviceId);
constexpr qsizetype approvedCardFieldLength = OperatorFields::typingLimit(OperatorField::ApprovedCard);
}  // namespace

HeadlessCommands::HeadlessCommands(ConsoleSession &session, std::function<void(const QString &)> reportError,
                                   std::function<void(const QStringList &, const QString &)> printList, QObject *parent)
    : QObject(parent), m_session(session), m_reportError(std::move(reportError)), m_printList(std::move(printList))
{
    new StdinLineReader([this](const QString &line) { run(line); }, m_reportError, this);
}

HeadlessCommands::~HeadlessCommands() = default;

QString HeadlessCommands::usage()
{
    return QStringLiteral("commands: poll INDEX ID, ok INDEX ID, error INDEX ID, version, retry, send INDEX TEXT, "
                          "clear, list, approved CARD, auto on|off, quit");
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
