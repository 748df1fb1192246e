// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_commands.h"

#include "console_session.h"
#include "event_dispatch.h"
#include "operator_command.h"
#include "stdin_line_reader.h"

#include <QPointer>

HeadlessCommands::HeadlessCommands(ConsoleSession &session, std::function<void(const QString &)> reportError,
                                   std::function<void(const QStringList &, int)> printList, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_reportError(std::move(reportError)),
      m_printList(std::move(printList)),
      m_lines(new StdinLineReader([this](const QString &line) { run(line); }, m_reportError, this))
{
}

HeadlessCommands::~HeadlessCommands() = default;

QString HeadlessCommands::usage()
{
    return operatorCommandUsage();
}

void HeadlessCommands::refuse(const QString &why) const
{
    m_reportError(why + QStringLiteral(" (") + usage() + u')');
}

void HeadlessCommands::run(const QString &line)
{
    const auto parsed = parseOperatorCommand(line);
    if (const QString *refusal = std::get_if<QString>(&parsed)) {
        refuse(*refusal);
        return;
    }
    execute(std::get<OperatorCommand>(parsed));
}

// The fields as the operator would type them, then the command, as its
// button would run it.
void HeadlessCommands::execute(const OperatorCommand &command)
{
    ConsoleSession &session = m_session;
    for (const auto &[field, value] : command.fields)
        session.setField(field, value);
    const auto press = [&session](void (ConsoleSession::*handler)()) {
        dispatchEvent([&session, handler] { (session.*handler)(); });
    };
    using Kind = OperatorCommand::Kind;
    switch (command.kind) {
    case Kind::Nothing:
    case Kind::Approved: break;
    case Kind::Poll: press(&ConsoleSession::pollDevice); break;
    case Kind::Approve: press(&ConsoleSession::approveDevice); break;
    case Kind::Reject: press(&ConsoleSession::rejectDevice); break;
    case Kind::Version: press(&ConsoleSession::requestVersion); break;
    case Kind::Retry: press(&ConsoleSession::requestRetry); break;
    case Kind::SendText: press(&ConsoleSession::sendFreeText); break;
    case Kind::SendFrame:
        dispatchEvent([&session, &command] { session.sendFrame(command.position, command.frame); });
        break;
    case Kind::Clear: press(&ConsoleSession::clearLogs); break;
    case Kind::List:
        press(&ConsoleSession::refreshClientList);
        m_printList(session.clientListEntries(), session.shownConnectionCount());
        break;
    case Kind::Stats:
        if (!m_printStats) {
            m_reportError(QStringLiteral("no device statistics are kept here"));
            break;
        }
        m_lines->holdLines(true);
        m_printStats([lines = QPointer(m_lines)] {
            if (lines)
                lines->holdLines(false);
        });
        break;
    case Kind::Auto: session.setAutomaticApproval(command.automaticApproval); break;
    case Kind::Fault: dispatchEvent([&session, &command] { session.applyFaultOrder(command.fault); }); break;
    case Kind::Quit: emit quitRequested(); break;
    }
}
