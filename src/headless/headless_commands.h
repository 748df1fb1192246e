// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Commands for the headless console, one a line on standard input, read by
// the operator command grammar (operator_command.h): each fills the fields a
// command reads, as an operator would type them, and runs that command.
// Commands run one after another, even when a handler's pause lets further
// lines arrive meanwhile.

#include <QObject>
#include <QStringList>

#include <functional>

class ConsoleSession;
class StdinLineReader;
struct OperatorCommand;

class HeadlessCommands : public QObject {
    Q_OBJECT
public:
    // `reportError` gets a refused command's one-line reason; `printList`
    // gets the client list and counter for "list".
    HeadlessCommands(ConsoleSession &session, std::function<void(const QString &)> reportError,
                     std::function<void(const QStringList &entries, int count)> printList, QObject *parent = nullptr);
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

private:
    void refuse(const QString &why) const;
    void execute(const OperatorCommand &command);

    ConsoleSession &m_session;
    std::function<void(const QString &)> m_reportError;
    std::function<void(const QStringList &, int)> m_printList;
    StatsPrinter m_printStats;
    StdinLineReader *m_lines;
};
