#pragma once
// Commands for the headless console, one a line on standard input: each
// fills the fields a command reads, as an operator would type them, and
// runs that command. Commands run one after another, even when a
// handler's pause lets further lines arrive meanwhile.

#include <QObject>
#include <QStringList>

#include <functional>

class QSocketNotifier;
class ConsoleSession;

class HeadlessCommands : public QObject {
    Q_OBJECT
public:
    // `reportError` gets a refused command's one-line reason; `printList`
    // gets the client list and counter for "list".
    HeadlessCommands(ConsoleSession &session, std::function<void(const QString &)> reportError,
                     std::function<void(const QStringList &entries, const QString &counter)> printList,
                     QObject *parent = nullptr);
    ~HeadlessCommands() override;

    // Runs one command line. Public for tests; standard input comes here.
    void run(const QString &line);

    static QString usage();

    // The longest command line, without its line end. A longer one is
    // refused with one short error, and what follows of it up to its
    // newline is dropped.
    static constexpr qsizetype maxLineBytes = 64 * 1024;

signals:
    void quitRequested();

private:
    void readInput();
    void takeLines(QByteArrayView bytes);
    void endLine(QByteArrayView tail);
    void reportLongLine();
    void runQueued();

    ConsoleSession &m_session;
    std::function<void(const QString &)> m_reportError;
    std::function<void(const QStringList &, const QString &)> m_printList;
    QSocketNotifier *m_input = nullptr;
    QByteArray m_partial;       // the line read so far; never longer than a line may be
    bool m_dropping = false;    // inside a refused line, up to its newline
    bool m_inputEnded = false;
    // Lines waiting while a command runs; a refused long line keeps its
    // place among them, so its error comes in order.
    struct QueuedLine {
        QString text;
        bool tooLong = false;
    };
    QList<QueuedLine> m_queued;
    qsizetype m_queuedLength = 0;  // of their texts, to bound them
    bool m_running = false;
    int m_inputFlags = 0;  // restored at the end: a terminal's flags are the shell's too
};
