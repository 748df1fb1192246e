// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Commands for the headless console, one a line on standard input, read by
// the operator command grammar (operator_command.h): each fills the fields a
// command reads, as an operator would type them, and runs that command.
// Commands run one after another, even when a handler's pause lets further
// lines arrive meanwhile.

#include "client_listing.h"

#include <QObject>
#include <QStringList>

#include <functional>

class ConsoleSession;
struct Refusal;
class StdinLineReader;
struct OperatorCommand;

class HeadlessCommands : public QObject {
    Q_OBJECT
public:
    // Told why a command was refused: its one-line text and its kind.
    using ReportRefusal = std::function<void(const QString &text, const QString &kind)>;

    // `reportError` gets each refused command; `printList` gets the client
    // list and counter for "list".
    HeadlessCommands(ConsoleSession &session, ReportRefusal reportError,
                     std::function<void(const ClientListing &)> printList, QObject *parent = nullptr);
    ~HeadlessCommands() override;

    // What `stats` prints; without one, `stats` is refused. The printer
    // calls `written` once the table is out; the commands after it wait
    // until then, so that what a command printed comes before the next
    // command's output.
    using StatsPrinter = std::function<void(std::function<void()> written)>;
    void setStatsPrinter(StatsPrinter printStats) { m_printStats = std::move(printStats); }

    // Runs one command line. Public for tests; standard input comes here.
    void run(const QString &line);

    // Every command with its arguments, as refusals name them.
    static QString usage();

signals:
    void quitRequested();
    // Standard input ended, and every line read before its end has run.
    void inputEnded();

private:
    // The refusal, with the usage where a command line was not one.
    void refuse(const Refusal &why, bool withUsage = true) const;
    void execute(const OperatorCommand &command);
    // A command whose line named its device (#N or an address) rather than
    // typing INDEX: found now, then filled in and run as typed.
    void executeOnNamedDevice(const OperatorCommand &command);
    void printList();

    ConsoleSession &m_session;
    ReportRefusal m_reportError;
    std::function<void(const ClientListing &)> m_printList;
    StatsPrinter m_printStats;
    StdinLineReader *m_lines;
};
