#pragma once
// How the console ends, whatever asks for it: the window closed, the
// headless `quit`, SIGINT, SIGTERM, SIGHUP, or the reader of standard output
// gone. Each goes through ConsoleEnd::end(), so each ends within moments
// however deep the handlers are nested, and each leaves through the normal
// shutdown (destructors run, recordings and standard output are flushed).

#include <QObject>
#include <QString>

class QSocketNotifier;
class TForm1;

// True from the moment the end was requested. Safe to read anywhere; a
// signal sets it from its handler, before the event loop hears of it. The
// pauses stop waiting once it is set, and nested handlers only unwind.
bool terminationRequested();

// For code that finds the end inside a handler, where closing the listener
// there and then would pull connections from under the handlers further out
// (a write to a standard output whose reader left): marks the end as
// requested at once and lets the event loop call ConsoleEnd::end() once
// those handlers have unwound, as a termination signal does.
// Async-signal-safe.
void requestTermination() noexcept;

class ConsoleEnd : public QObject {
    Q_OBJECT
public:
    // Catches SIGINT, SIGTERM and SIGHUP and ends on the window's close.
    // The console must not run when this fails (see installed()): a
    // termination signal would kill it with its output unwritten.
    explicit ConsoleEnd(TForm1 &form, QObject *parent = nullptr);
    ~ConsoleEnd() override;

    bool installed() const { return m_notifier != nullptr; }
    // Why the console does not start, when installed() is false: one line.
    QString installError() const { return m_installError; }

    // Marks the end as requested, closes the listener and every connection
    // so no device is read or accepted any more, and quits the event loop
    // and every loop nested in it. Later calls do nothing more.
    void end();

private:
    TForm1 &m_form;
    QSocketNotifier *m_notifier = nullptr;
    QString m_installError;
    bool m_ended = false;
};
