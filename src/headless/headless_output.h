// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the headless console writes: both logs' lines on standard output,
// stamped and labelled, in the chosen format; failures and refused commands
// on standard error. Lines are buffered and handed to a writer thread in
// large pieces, so a reader of standard output that is slow, or stops
// reading, never holds the event loop: while it holds backlogLimit bytes
// unread, the devices are held instead (nothing is dropped), and the
// console keeps taking commands and signals. A reader that goes away ends
// the console.

#include "output_format.h"
#include "standard_output_writer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class ConsoleLog;

class HeadlessOutput : public QObject {
    Q_OBJECT
public:
    // What the reader may leave unread before the devices wait for it.
    static constexpr std::size_t backlogLimit = std::size_t(32) << 20;
    // At the end, what the reader has not taken by then is given up, so
    // the console ends within a second whatever the reader does.
    static constexpr int endWaitMs = 500;

    explicit HeadlessOutput(OutputFormat::Kind format, QObject *parent = nullptr);
    ~HeadlessOutput() override;

    // The log's lines go here from now on, and are no longer kept.
    void mirror(ConsoleLog &log);
    // A failure's message (as its box would show it), or a refused command;
    // `kind` names which for a JSON record: a refusal's kind, or "failure"
    // (a handler's), "capture" or "output".
    void writeError(const QString &message, const QString &kind = QStringLiteral("failure"));
    // The client list and the counter, as the window shows them.
    void writeList(const ClientListing &list);
    // Text a format made (the device table), handed over whole, after the
    // lines before it.
    void writeBuilt(const std::string &text);
    OutputFormat &format() const { return *m_format; }
    // The reader left backlogLimit bytes unread, and the devices wait.
    bool isHoldingDevices() const { return m_holding; }
    // While deferred, lines wait in the buffer (in order) instead of going
    // out at once: around the listener's start, so that a rig that sees
    // "Listen start" (written, as designed, just before the socket listens)
    // finds the port listening when it connects.
    void deferHandOver(bool deferred);
    // Hands what is buffered to the writer.
    // The port the system chose for --port 0.
    void writeListening(int port);
    void flush();
    // Told true when the reader leaves backlogLimit bytes unread, false once
    // it has taken half of them.
    void setHoldDevices(std::function<void(bool held)> hold) { m_holdDevices = std::move(hold); }
    // Hands everything over and waits at most endWaitMs for the reader;
    // what it did not take is said in one line on standard error.
    void finish();

signals:
    // The reader took half of what held the devices: they go on.
    void backlogDrained();

private:
    void write(const LogLine &line, const std::string &log);
    void writeDirect(std::string_view text, int fd);
    void checkBacklog();
    void writerFailed(const RecordingWriter *writer);

    std::unique_ptr<OutputFormat> m_format;
    std::string m_buffer;
    qint64 m_flushedAtMs = 0;
    std::shared_ptr<StandardOutputWriter> m_writer;
    bool m_errorsWithOutput = false;  // standard error is standard output's file
    bool m_gone = false;              // the reader left, or writing failed: nothing more is written
    std::function<void(bool)> m_holdDevices;
    bool m_holding = false;
    bool m_deferred = false;
    QTimer m_drainCheck;
};
