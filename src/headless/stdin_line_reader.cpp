// SPDX-License-Identifier: GPL-3.0-or-later
#include "stdin_line_reader.h"

#include "standard_input.h"
#include "termination_request.h"

#include <algorithm>
#include <utility>

namespace {
// Standard input taken in one turn of the event loop, so that a writer that
// never stops cannot keep the devices waiting.
constexpr qsizetype inputPerTurn = 64 * 1024;
// Line text read while a line is handled (its pause lets input in); past
// this, input stays in the pipe until the lines before it are handled.
constexpr qsizetype maxQueuedLength = 1024 * 1024;

constexpr RefusalText lineTooLong{
    "line_too_long", "StdinLineReader",
    QT_TRANSLATE_NOOP("StdinLineReader", "a command line takes at most %1 bytes; ignored up to its end")};
}  // namespace

StdinLineReader::StdinLineReader(std::function<void(const QString &)> handleLine,
                                 std::function<void(const Refusal &)> reportError, QObject *parent)
    : QObject(parent),
      m_handleLine(std::move(handleLine)),
      m_reportError(std::move(reportError)),
      m_holdLimit(new QTimer(this))
{
    m_holdLimit->setSingleShot(true);
    m_holdLimit->setInterval(longestHoldBeforeAnEndMs);
    connect(m_holdLimit, &QTimer::timeout, this, [this] { holdLines(false); });
    m_input = new StandardInput(this);
    connect(m_input, &StandardInput::readable, this, &StdinLineReader::readInput);
}

StdinLineReader::~StdinLineReader() = default;

void StdinLineReader::readInput()
{
    char chunk[16 * 1024];
    for (qsizetype taken = 0; taken < inputPerTurn;) {
        const int got = m_input->read(chunk, int(sizeof chunk));
        if (got > 0) {
            taken += got;
            takeLines(QByteArrayView(chunk, got));
            continue;
        }
        if (got == 0) {
            // The end of the input ends the commands; whoever listens to
            // ended() decides whether it ends the console too.
            m_inputEnded = true;
            m_input->setWatching(false);
            if (!m_partial.isEmpty())
                endLine({});
            m_dropping = false;
        }
        break;
    }
    if (m_queuedLength >= maxQueuedLength)
        m_input->setWatching(false);  // the rest waits in the pipe; handleQueued reads on
    handleQueued();
}

// Only the new bytes are searched for line ends: the partial line before
// them holds none.
void StdinLineReader::takeLines(QByteArrayView bytes)
{
    for (qsizetype newline; (newline = bytes.indexOf('\n')) >= 0; bytes = bytes.sliced(newline + 1))
        endLine(bytes.first(newline));
    if (m_dropping)
        return;
    // One byte more than a line may hold: it may be the CR of a CR LF.
    if (m_partial.size() + bytes.size() > maxLineBytes + 1) {
        m_partial.clear();
        m_dropping = true;
        reportLongLine();
        return;
    }
    m_partial.append(bytes);
}

void StdinLineReader::endLine(QByteArrayView tail)
{
    if (std::exchange(m_dropping, false))
        return;  // the end of a line already refused
    QByteArray line = std::exchange(m_partial, {});
    line.append(tail);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > maxLineBytes) {
        reportLongLine();
        return;
    }
    QueuedLine queued{QString::fromUtf8(line)};
    m_queuedLength += queued.text.size();
    m_queued << std::move(queued);
}

// Queued, so that it comes after the errors and output of the lines before
// it.
void StdinLineReader::reportLongLine()
{
    m_queued << QueuedLine{{}, true};
}

void StdinLineReader::holdLines(bool held)
{
    m_held = held;
    if (!held) {
        m_holdLimit->stop();
        handleQueued();
    }
}

bool StdinLineReader::anEndWaits() const
{
    if (m_inputEnded)
        return true;
    return m_endsTheConsole && std::any_of(m_queued.begin(), m_queued.end(), [this](const QueuedLine &line) {
               return !line.tooLong && m_endsTheConsole(line.text);
           });
}

void StdinLineReader::handleQueued()
{
    if (m_handling)
        return;  // a handler further up is pausing; it goes on with the queue
    m_handling = true;
    // Nothing is handled after `quit` or another request to end.
    while (!m_queued.isEmpty() && !m_held && !terminationRequested()) {
        const QueuedLine line = m_queued.takeFirst();
        m_queuedLength -= line.text.size();
        if (line.tooLong)
            m_reportError(Refusal(lineTooLong, {QString::number(maxLineBytes)}));
        else
            m_handleLine(line.text);
    }
    m_handling = false;
    if (m_held && !m_holdLimit->isActive() && anEndWaits())
        m_holdLimit->start();
    if (!m_inputEnded)
        m_input->setWatching(true);
    else if (m_queued.isEmpty() && !std::exchange(m_endTold, true))
        emit ended();
}
