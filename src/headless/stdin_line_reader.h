// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command lines from standard input, read without blocking the event loop
// and handed on one at a time, without their line end (LF or CR LF). A line
// whose handler lets pending events run does not let the next one in: lines
// that arrive meanwhile wait, and are handed on in order once it returns.
// Every buffer has a bound, so a writer that never stops, or never ends its
// line, costs neither memory nor the devices' turn.

#include "refusal.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class StandardInput;

class StdinLineReader : public QObject {
    Q_OBJECT
public:
    // `handleLine` gets each line; `reportError` the refusal of a line
    // longer than maxLineBytes, in its place among the lines.
    StdinLineReader(std::function<void(const QString &line)> handleLine,
                    std::function<void(const Refusal &why)> reportError, QObject *parent = nullptr);
    ~StdinLineReader() override;

    // The longest line, without its line end. A longer one is refused with
    // one short error, and what follows of it up to its newline is dropped.
    static constexpr qsizetype maxLineBytes = 64 * 1024;

    // While held, lines wait (in order, within the bound) as they do while
    // one is handled: for a command whose work goes on after it returned.
    // A way out never waits for good: once a line that ends the console
    // (as `endsTheConsole` tells) or the end of the input waits behind a
    // hold, the hold ends a second later at the latest.
    void holdLines(bool held);
    void setEndsTheConsole(std::function<bool(const QString &line)> endsTheConsole)
    {
        m_endsTheConsole = std::move(endsTheConsole);
    }
    static constexpr int longestHoldBeforeAnEndMs = 1000;

signals:
    // The input ended, and every line it held has been handed on; told once.
    void ended();

private:
    void readInput();
    void takeLines(QByteArrayView bytes);
    void endLine(QByteArrayView tail);
    void reportLongLine();
    void handleQueued();
    bool anEndWaits() const;

    std::function<void(const QString &)> m_handleLine;
    std::function<void(const Refusal &)> m_reportError;
    std::function<bool(const QString &)> m_endsTheConsole;
    QTimer *m_holdLimit;
    StandardInput *m_input = nullptr;
    QByteArray m_partial;     // the line read so far; never longer than a line may be
    bool m_dropping = false;  // inside a refused line, up to its newline
    bool m_inputEnded = false;
    bool m_endTold = false;
    // Lines waiting while one is handled; a refused long line keeps its
    // place among them, so its error comes in order.
    struct QueuedLine {
        QString text;
        bool tooLong = false;
    };
    QList<QueuedLine> m_queued;
    qsizetype m_queuedLength = 0;  // of their texts, to bound them
    bool m_handling = false;
    bool m_held = false;
};
