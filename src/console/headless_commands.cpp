/*
 * Turns standard input into operator actions. readInput() drains the descriptor into m_partial and
 * cuts whole lines off it into m_queued; runQueued() passes them in order to run(), which checks
 * the arguments, sets the form's fields and then runs the handler. A handler that lets events run
 * can re-enter readInput(); m_running then leaves the new lines in the queue for the outer loop. A
 * refused command goes to m_reportError together with the usage text.
 */
#include "headless_commands.h"

#include "Unit1.h"
#include "event_dispatch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace {
// What an operator can type into these fields.
constexpr qsizetype indexFieldLength = 1;
constexpr qsizetype deviceIdFieldLength = 2;
constexpr qsizetype approvedCardFieldLength = 10;
}  // namespace

HeadlessCommands::HeadlessCommands(TForm1 &form, std::function<void(const QString &)> reportError,
                                   std::function<void(const QStringList &, const QString &)> printList, QObject *parent)
    : QObject(parent), m_form(form), m_reportError(std::move(reportError)), m_printList(std::move(printList))
{
    // Saved before O_NONBLOCK is added, for the destructor to put back. readInput() reads until
    // nothing is left, so on a blocking descriptor its last read() would hold up the whole event
    // loop.
    m_inputFlags = ::fcntl(STDIN_FILENO, F_GETFL);
    ::fcntl(STDIN_FILENO, F_SETFL, m_inputFlags | O_NONBLOCK);
    m_input = new QSocketNotifier(qintptr(STDIN_FILENO), QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, &HeadlessCommands::readInput);
}

HeadlessCommands::~HeadlessCommands()
{
    ::fcntl(STDIN_FILENO, F_SETFL, m_inputFlags);
}

QString HeadlessCommands::usage()
{
    return QStringLiteral("commands: poll INDEX ID, ok INDEX ID, error INDEX ID, version, retry, send INDEX TEXT, "
                          "clear, list, approved CARD, auto on|off, quit");
}

void HeadlessCommands::readInput()
{
    char chunk[4096];
    // A result below zero, such as EAGAIN once the input is drained, ends the loop too and leaves
    // an unfinished line in m_partial for the next activation.
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got > 0) {
            m_partial.append(chunk, got);
            continue;
        }
        if (got == 0) {
            // The end of the input ends the commands, not the console.
            m_input->setEnabled(false);
            // A last line without a newline gets one here, so the loop below still cuts it off and
            // runs it.
            if (!m_partial.isEmpty())
                m_partial.append('\n');
        }
        break;
    }
    for (qsizetype end; (end = m_partial.indexOf('\n')) >= 0; m_partial.remove(0, end + 1)) {
        QByteArray line = m_partial.left(end);
        if (line.endsWith('\r'))
            line.chop(1);
        // Decoded as a whole line, so a UTF-8 character split between two chunks is joined again
        // first.
        m_queued << QString::fromUtf8(line);
    }
    runQueued();
}

void HeadlessCommands::runQueued()
{
    if (m_running)
        return;  // a handler further up is pausing; it goes on with the queue
    m_running = true;
    while (!m_queued.isEmpty())
        run(m_queued.takeFirst());
    m_running = false;
}

void HeadlessCommands::run(const QString &line)
{
    const QString command = line.section(u' ', 0, 0, QString::SectionSkipEmpty);
    const QStringList arguments = line.split(u' ', Qt::SkipEmptyParts).mid(1);
    const auto refuse = [&](const QString &why) { m_reportError(why + QStringLiteral(" (") + usage() + u')'); };
    const auto expect = [&](qsizetype count) {
        if (arguments.size() == count)
            return true;
        refuse(QStringLiteral("'%1' takes %2 argument%3, not %4").arg(command).arg(count).arg(count == 1 ? "" : "s").arg(arguments.size()));
        return false;
    };
    const auto fits = [&](const QString &what, const QString &text, qsizetype length) {
        if (text.size() <= length)
            return true;
        refuse(QStringLiteral("%1 takes at most %2 character%3 as its field does: %4").arg(what).arg(length).arg(length == 1 ? "" : "s").arg(text));
        return false;
    };
    TForm1 &form = m_form;
    // The handlers take no arguments and read the form's fields, so press() comes after the
    // setOperatorField() calls.
    const auto press = [&form](void (TForm1::*handler)()) { dispatchEvent([&form, handler] { (form.*handler)(); }); };

    if (line.trimmed().isEmpty())
        return;
    if (command == "poll" || command == "ok" || command == "error") {
        // Both lengths are checked before either field is set, so a refused command leaves the
        // form as it was.
        if (!expect(2) || !fits("INDEX", arguments[0], indexFieldLength) || !fits("ID", arguments[1], deviceIdFieldLength))
            return;
        m_form.setOperatorField(OperatorField::Index, arguments[0]);
        m_form.setOperatorField(OperatorField::DeviceId, arguments[1]);
        press(command == "poll" ? &TForm1::Button3Click : command == "ok" ? &TForm1::Button5Click : &TForm1::Button7Click);
    } else if (command == "version" || command == "retry") {
        if (expect(0))
            press(command == "version" ? &TForm1::Button10Click : &TForm1::Button11Click);
    } else if (command == "send") {
        if (arguments.size() < 1) {
            // Called for its message: 'send' takes 1 argument, not 0.
            expect(1);
            return;
        }
        if (!fits("INDEX", arguments[0], indexFieldLength))
            return;
        // The text is the rest of the line as typed, spaces included.
        const qsizetype indexAt = line.indexOf(arguments[0], line.indexOf(command) + command.size());
        m_form.setOperatorField(OperatorField::Index, arguments[0]);
        m_form.setOperatorField(OperatorField::FreeText, line.mid(indexAt + arguments[0].size() + 1));
        press(&TForm1::Button2Click);
    } else if (command == "clear") {
        if (expect(0))
            press(&TForm1::Button6Click);
    } else if (command == "list") {
        if (!expect(0))
            return;
        // Runs the timer handler first, so the entries and the counter are read as it leaves them.
        press(&TForm1::Timer1Timer);
        m_printList(m_form.clientListEntries(), m_form.connectionCounterText());
    } else if (command == "approved") {
        if (arguments.size() > 1 && !expect(1))
            return;
        // Without an argument value(0) is an empty string, which fits, so a bare "approved"
        // empties the field.
        const QString card = arguments.value(0);
        if (fits("CARD", card, approvedCardFieldLength))
            m_form.setOperatorField(OperatorField::ApprovedCard, card);
    } else if (command == "auto") {
        if (!expect(1))
            return;
        if (arguments[0] != "on" && arguments[0] != "off") {
            refuse(QStringLiteral("'auto' takes on or off, not %1").arg(arguments[0]));
            return;
        }
        m_form.setAutomaticApproval(arguments[0] == "on");
    } else if (command == "quit") {
        if (expect(0))
            emit quitRequested();
    } else {
        refuse(QStringLiteral("unknown command '%1'").arg(command));
    }
}
