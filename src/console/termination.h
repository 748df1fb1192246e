#pragma once
// A request to end the program (SIGINT, SIGTERM), visible at once to code
// deep inside nested handlers, so their pauses stop waiting and unwind.

#include <QObject>

class QSocketNotifier;

// True from the moment a termination signal arrived. Safe to read anywhere;
// set from the signal handler itself, before the event loop hears of it.
bool terminationRequested();

// Turns SIGINT and SIGTERM into a Qt signal delivered by the event loop, so
// the program can end through its normal shutdown instead of being killed.
class TerminationRequests : public QObject {
    Q_OBJECT
public:
    explicit TerminationRequests(QObject *parent = nullptr);
    ~TerminationRequests() override;

signals:
    void requested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};
