#pragma once
// Commands for the headless console, one a line on standard input: each
// fills the fields a button's handler reads, as an operator would type them,
// and runs that handler. Commands run one after another, even when a
// handler's pause lets further lines arrive meanwhile.

#include <QObject>
#include <QStringList>

#include <functional>

class QSocketNotifier;
class TForm1;

class HeadlessCommands : public QObject {
    Q_OBJECT
public:
    // `reportError` gets a refused command's one-line reason; `printList`
    // gets the client list and counter for "list".
    HeadlessCommands(TForm1 &form, std::function<void(const QString &)> reportError,
                     std::function<void(const QStringList &entries, const QString &counter)> printList,
                     QObject *parent = nullptr);
    ~HeadlessCommands() override;

    // Runs one command line. Public for tests; standard input comes here.
    void run(const QString &line);

    static QString usage();

signals:
    void quitRequested();

private:
    void readInput();
    void runQueued();

    TForm1 &m_form;
    std::function<void(const QString &)> m_reportError;
    std::function<void(const QStringList &, const QString &)> m_printList;
    QSocketNotifier *m_input = nullptr;
    QByteArray m_partial;
    QStringList m_queued;
    bool m_running = false;
    int m_inputFlags = 0;  // restored at the end: a terminal's flags are the shell's too
};
