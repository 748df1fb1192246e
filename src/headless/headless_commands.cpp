// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_commands.h"

#include "console_session.h"
#include "event_dispatch.h"
#include "operator_command.h"
#include "picked_device.h"
#include "session_texts.h"
#include "stdin_line_reader.h"

#include <QPointer>

namespace {

using Kind = OperatorCommand::Kind;

constexpr RefusalText noStatistics{"no_statistics", "HeadlessCommands",
                                   QT_TRANSLATE_NOOP("HeadlessCommands", "no device statistics are kept here")};
using Handler = void (ConsoleSession::*)();

// The button a command presses, for the commands that are one press.
Handler handlerOf(Kind kind)
{
    switch (kind) {
    case Kind::Poll: return &ConsoleSession::pollDevice;
    case Kind::Approve: return &ConsoleSession::approveDevice;
    case Kind::Reject: return &ConsoleSession::rejectDevice;
    case Kind::Version: return &ConsoleSession::requestVersion;
    case Kind::Retry: return &ConsoleSession::requestRetry;
    case Kind::SendText: return &ConsoleSession::sendFreeText;
    case Kind::Clear: return &ConsoleSession::clearLogs;
    default: return nullptr;
    }
}

// The device's list position now: as named, or that of the first live
// connection from its address, as a device picked from a list is found.
int positionOf(const ConsoleSession &session, const NamedDevice &device)
{
    if (device.position)
        return *device.position;
    const std::optional<PickedDevice> picked = pickDevice(*session.ServerSocket1, device.address);
    if (!picked)
        throw SessionTexts::noDeviceFrom(device.address);
    return addressedPosition(*picked);
}

}  // namespace

HeadlessCommands::HeadlessCommands(ConsoleSession &session, ReportRefusal reportError,
                                   std::function<void(const ClientListing &)> printList, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_reportError(std::move(reportError)),
      m_printList(std::move(printList)),
      m_lines(new StdinLineReader([this](const QString &line) { run(line); },
                                  [this](const Refusal &why) { refuse(why, false); }, this))
{
    connect(m_lines, &StdinLineReader::ended, this, &HeadlessCommands::inputEnded);
}

HeadlessCommands::~HeadlessCommands() = default;

QString HeadlessCommands::usage()
{
    return operatorCommandUsage();
}

void HeadlessCommands::refuse(const Refusal &why, bool withUsage) const
{
    const QString text = refusalText(why);
    m_reportError(withUsage ? text + QStringLiteral(" (") + usage() + u')' : text, refusalKind(why));
}

void HeadlessCommands::run(const QString &line)
{
    const auto parsed = parseOperatorCommand(line);
    if (const Refusal *refusal = std::get_if<Refusal>(&parsed)) {
        refuse(*refusal);
        return;
    }
    execute(std::get<OperatorCommand>(parsed));
}

// The fields as the operator would type them, then the command, as its
// button would run it.
void HeadlessCommands::execute(const OperatorCommand &command)
{
    if (command.device) {
        executeOnNamedDevice(command);
        return;
    }
    ConsoleSession &session = m_session;
    for (const auto &[field, value] : command.fields)
        session.setField(field, value);
    if (const Handler handler = handlerOf(command.kind)) {
        dispatchEvent([&session, handler] { (session.*handler)(); });
        return;
    }
    switch (command.kind) {
    case Kind::SendFrame:
        dispatchEvent([&session, &command] { session.sendFrame(command.position, command.frame); });
        break;
    case Kind::List: printList(); break;
    case Kind::Stats:
        if (!m_printStats) {
            refuse(Refusal(noStatistics, {}), false);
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
    default: break;  // nothing more to do: an empty line, or `approved`, whose field is filled
    }
}

// As the window's device menus do: the device is found first, and nothing
// is filled in when it cannot be; then its position goes where INDEX would.
void HeadlessCommands::executeOnNamedDevice(const OperatorCommand &command)
{
    ConsoleSession &session = m_session;
    dispatchEvent([&session, &command] {
        const QString position = QString::number(positionOf(session, *command.device));
        if (command.kind == Kind::SendFrame) {
            session.sendFrame(position, command.frame);
            return;
        }
        for (const auto &[field, value] : command.fields)
            session.setField(field, value);
        session.setField(OperatorField::Index, position);
        (session.*handlerOf(command.kind))();
    });
}

// Positions and addresses as the refresh just listed them: nothing runs
// between the refresh and this.
void HeadlessCommands::printList()
{
    ConsoleSession &session = m_session;
    dispatchEvent([&session] { session.refreshClientList(); });
    ClientListing listing{session.clientListEntries(), {}, session.shownConnectionCount()};
    const int listed = std::min(int(listing.entries.size()), session.ServerSocket1->count());
    for (int position = 0; position < listed; ++position)
        listing.addresses << session.ServerSocket1->connectionAt(position)->peerAddress();
    m_printList(listing);
}
