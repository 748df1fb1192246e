// SPDX-License-Identifier: GPL-3.0-or-later
#include "send_frame_dialog.h"

#include "console_session.h"
#include "event_dispatch.h"
#include "frame_description.h"
#include "hex.h"
#include "log_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace {

// Frame parts are bytes: a character beyond one byte has no single byte to be.
std::optional<std::string> bytesOf(const QString &text)
{
    // Checked before converting, since toLatin1 cannot represent such a character and the frame
    // would differ from what was typed.
    if (!std::ranges::all_of(text, [](QChar c) { return c.unicode() <= 0xFF; }))
        return std::nullopt;
    return text.toLatin1().toStdString();
}

QLineEdit *lineEdit(const char *name, int maxLength, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // A maxLength of 0 leaves the field at QLineEdit's own maximum, as the hex field uses it.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QLabel *shownValue(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// The first thing that keeps hex text from reading as bytes, read as
// parseHexRuns reads it: pairs of digits, spaces between any two pairs.
QString hexMistake(QStringView text)
{
    // Each round starts at the first digit of a pair or at spaces before it. In "02 5" the first
    // round takes "02", the second skips the space and finds '5' at the end of the text: half a
    // byte. "0 2" fails at once, as '0' is followed by a space.
    for (qsizetype i = 0; i < text.size(); i += 2) {
        while (i < text.size() && text[i] == u' ')
            ++i;
        // Trailing spaces end the text here, before anything past its end is read.
        if (i == text.size())
            break;
        if (!isHexDigit(text[i]))
            return SendFrameDialog::tr("'%1' is not a hex digit").arg(text[i]);
        if (i + 1 == text.size() || text[i + 1] == u' ')
            return SendFrameDialog::tr("'%1' is half a byte").arg(text[i]);
        if (!isHexDigit(text[i + 1]))
            return SendFrameDialog::tr("'%1' is not a hex digit").arg(text[i + 1]);
    }
    return text.trimmed().isEmpty() ? SendFrameDialog::tr("nothing typed") : QString();
}

// How the frame description reads bytes: why they are not a frame, or the
// check value's verdict.
QString reading(const Frame &bytes)
{
    // Only the last line is shown, so the verdict or reason has to be the description's last line.
    const std::vector<std::string> lines = frameDescriptionLines(describeFrame(bytes));
    return lines.empty() ? QString() : QString::fromStdString(lines.back());
}

// Copies what it sends: the send's pause lets events run, and the dialog
// may close meanwhile. To the device picked, else to the position as typed.
// Whether it went without a failure.
bool sendByHand(ConsoleSession &session, std::optional<PickedDevice> device, QString position, Frame frame)
{
    // Turns true only as the callback's last step, so a send left by an exception does not count
    // as sent.
    bool sent = false;
    dispatchEvent([&] {
        if (device)
            session.sendFrame(*device, frame);
        else
            session.sendFrame(position, frame);
        sent = true;
    });
    return sent;
}

}  // namespace

void SentFrameHistory::add(const QString &hex)
{
    // Taking out an equal entry first moves a frame sent again to the front instead of listing it
    // twice. At most one entry is added per call, so dropping one is enough to stay within the
    // limit.
    m_frames.removeAll(hex);
    m_frames.prepend(hex);
    if (m_frames.size() > kept)
        m_frames.removeLast();
}

SendFrameDialog::SendFrameDialog(ConsoleSession &session, QWidget *parent, std::shared_ptr<SentFrameHistory> history)
    : QDialog(parent),
      m_session(session),
      m_history(history ? std::move(history) : std::make_shared<SentFrameHistory>()),
      m_position(new QSpinBox(this)),
      m_address(new QLabel(this)),
      m_tabs(new QTabWidget(this))
{
    m_position->setObjectName(QStringLiteral("position"));
    m_position->setRange(0, 99999);
    m_address->setObjectName(QStringLiteral("address"));
    auto *where = new QHBoxLayout;
    where->addWidget(m_position);
    where->addWidget(m_address, 1);

    auto *hexPage = new QWidget(m_tabs);
    m_hex = lineEdit("hex", 0, hexPage);
    m_hex->setPlaceholderText(QStringLiteral("02 05 30 31 52 35 36"));
    m_sentBefore = new QComboBox(hexPage);
    m_sentBefore->setObjectName(QStringLiteral("sentBefore"));
    auto *hexForm = new QFormLayout(hexPage);
    hexForm->addRow(caption(QT_TR_NOOP("Bytes (hex):")), m_hex);
    hexForm->addRow(caption(QT_TR_NOOP("Sent before:")), m_sentBefore);

    auto *partsPage = new QWidget(m_tabs);
    m_deviceId = lineEdit("deviceId", 2, partsPage);
    m_deviceId->setText(QStringLiteral("01"));
    m_command = lineEdit("command", 2, partsPage);
    m_command->setText(QStringLiteral("R"));
    m_data = lineEdit("data", int(maxFramePartsSize) - 4, partsPage);
    m_length = shownValue("length", partsPage);
    m_check = shownValue("check", partsPage);
    auto *partsForm = new QFormLayout(partsPage);
    partsForm->addRow(caption(QT_TR_NOOP("Device ID:")), m_deviceId);
    partsForm->addRow(caption(QT_TR_NOOP("Command:")), m_command);
    partsForm->addRow(caption(QT_TR_NOOP("Data:")), m_data);
    partsForm->addRow(caption(QT_TR_NOOP("Length byte:")), m_length);
    partsForm->addRow(caption(QT_TR_NOOP("Check value:")), m_check);

    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(hexPage, QString());
    m_tabs->addTab(partsPage, QString());

    m_bytes = shownValue("bytes", this);
    m_reading = shownValue("reading", this);
    m_reading->setWordWrap(true);  // a long reason takes rows, not the dialog's width
    m_repeatStatus = shownValue("repeatStatus", this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_send = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
    m_send->setObjectName(QStringLiteral("send"));
    m_stop = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
    m_stop->setObjectName(QStringLiteral("stop"));
    m_stop->hide();

    auto *top = new QFormLayout;
    top->addRow(caption(QT_TR_NOOP("Position:")), where);
    top->addRow(caption(QT_TR_NOOP("Frame:")), m_bytes);
    top->addRow(caption(QT_TR_NOOP("Reads as:")), m_reading);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs);
    layout->addWidget(buildRepeatRow());
    layout->addWidget(m_repeatStatus);
    layout->addWidget(buttons);

    for (QLineEdit *edit : {m_hex, m_deviceId, m_command, m_data})
        connect(edit, &QLineEdit::textChanged, this, &SendFrameDialog::showComputed);
    connect(m_tabs, &QTabWidget::currentChanged, this, &SendFrameDialog::showComputed);
    connect(m_sentBefore, &QComboBox::activated, this, [this](int index) {
        m_hex->setText(m_sentBefore->itemText(index));
        m_tabs->setCurrentIndex(0);
    });
    connect(m_position, &QSpinBox::valueChanged, this, &SendFrameDialog::pickAt);
    // Positions shift as devices leave: the one picked is followed, and a
    // device that comes to a position typed before it came is picked then.
    connect(&m_session.events(), &SessionEvents::clientListRefreshed, this, [this] {
        if (!m_picked)
            pickAt(m_position->value());
        showPicked();
    });
    connect(m_send, &QPushButton::clicked, this, &SendFrameDialog::send);
    connect(m_stop, &QPushButton::clicked, this, [this] { stopRepeating(tr("stopped")); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_repeatTimer.setSingleShot(true);
    connect(&m_repeatTimer, &QTimer::timeout, this, &SendFrameDialog::sendRepeated);
    setTexts();
    showComputed();
    showHistory();
    pickAt(m_position->value());
}

QLabel *SendFrameDialog::caption(const char *source)
{
    auto *label = new QLabel(this);
    m_captions.emplace_back(label, source);
    return label;
}

void SendFrameDialog::setTexts()
{
    setWindowTitle(tr("Send Frame"));
    for (const auto &[label, source] : m_captions)
        label->setText(tr(source));
    m_sentBefore->setPlaceholderText(tr("(frames sent by hand come here)"));
    m_tabs->setTabText(0, tr("Hex bytes"));
    m_tabs->setTabText(1, tr("Frame parts"));
    m_send->setText(tr("Send"));
    m_stop->setText(tr("Stop"));
    m_repeatOn->setText(tr("Repeat every"));
    m_interval->setSuffix(tr(" ms"));
    m_count->setSpecialValueText(tr("until stopped"));
    m_count->setSuffix(tr(" times"));
}

// What the dialog says of the device and the bytes is said again too; a
// repetition's status says it at its next send.
void SendFrameDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || m_captions.empty())
        return;
    setTexts();
    showPicked();
    showComputed();
}

void SendFrameDialog::pick(const PickedDevice &device, const QString &deviceId)
{
    m_picked = device;
    if (!deviceId.isEmpty())
        m_deviceId->setText(deviceId);
    showPicked();
}

// Replaces the earlier pick even when no device is there; sends then go by the position number
// until one is picked.
void SendFrameDialog::pickAt(int position)
{
    m_picked = pickDevice(*m_session.ServerSocket1, position);
    showPicked();
}

void SendFrameDialog::showPicked()
{
    if (!m_picked) {
        m_address->setText(tr("(no device there)"));
        return;
    }
    const int position = positionOf(*m_picked);
    if (position >= 0) {
        // valueChanged leads to pickAt. Without the blocker, following the device to its new
        // position would pick again from inside this update.
        const QSignalBlocker quiet(m_position);
        m_position->setValue(position);
    }
    // When the device has left, the spin box keeps its last number and the pick is kept too, so a
    // send does not go to another device that has taken that position.
    m_address->setText(position >= 0 ? m_picked->address : tr("%1 (has left)").arg(m_picked->address));
}

// "Repeat every [1000 ms], [until stopped]": the count 0 stands for no end.
QWidget *SendFrameDialog::buildRepeatRow()
{
    auto *row = new QWidget(this);
    m_repeatOn = new QCheckBox(row);
    m_repeatOn->setObjectName(QStringLiteral("repeat"));
    m_interval = new QSpinBox(row);
    m_interval->setObjectName(QStringLiteral("interval"));
    m_interval->setRange(1, 3'600'000);
    m_interval->setValue(1000);
    m_count = new QSpinBox(row);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setRange(0, 1'000'000);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_repeatOn);
    layout->addWidget(m_interval);
    layout->addWidget(m_count, 1);
    return row;
}

// The one source of bytes for the display, the Send button and the send itself, so what is shown
// is what goes out. Tab 0 is the hex page by the order of the addTab calls; the other tab is read
// as parts.
std::optional<Frame> SendFrameDialog::frame() const
{
    if (m_tabs->currentIndex() == 0) {
        const auto text = bytesOf(m_hex->text());
        auto bytes = text ? parseHexRuns(*text) : std::nullopt;
        // An empty field is no frame, even if the parser accepts it as zero bytes.
        if (!bytes || bytes->empty())
            return std::nullopt;
        return bytes;
    }
    const auto id = bytesOf(m_deviceId->text());
    const auto command = bytesOf(m_command->text());
    const auto data = bytesOf(m_data->text());
    // The ID must be exactly two characters and the command at least one, but the data may be
    // empty.
    if (!id || id->size() != 2 || !command || command->empty() || !data)
        return std::nullopt;
    return buildFrameFromParts(*id, *command, *data);
}

// Meant to be called only when frame() gave nothing. The last answer on the parts page is reached
// by elimination: with the characters and the ID in order, only an empty command remains. A new
// reason for frame() to give nothing needs a test here too.
QString SendFrameDialog::whyNoBytes() const
{
    if (m_tabs->currentIndex() == 0)
        return hexMistake(m_hex->text());
    if (!bytesOf(m_deviceId->text()) || !bytesOf(m_command->text()) || !bytesOf(m_data->text()))
        return tr("the parts take characters of one byte each");
    if (m_deviceId->text().size() != 2)
        return tr("the device ID takes two characters");
    return tr("the command takes a character at least");
}

// The length byte and check value are shown as they are computed, so what
// Send sends is never a surprise; and how the bytes read, so a frame that is
// wrong is sent knowingly.
void SendFrameDialog::showComputed()
{
    const std::optional<Frame> bytes = frame();
    // The fields can still be edited during a repeat, which sends its own copy of the frame, so
    // Send must stay disabled here until the repeat ends.
    m_send->setEnabled(bytes.has_value() && !m_repeat);
    m_bytes->setText(bytes ? QString::fromLatin1(hexDumpText(*bytes)).trimmed() : tr("(not a frame yet)"));
    m_reading->setText(bytes ? reading(*bytes) : tr("no bytes yet: %1").arg(whyNoBytes()));
    // Only a frame built from parts is sure to have a length byte at index 1 and a check value in
    // its last two characters; typed hex may be a single byte.
    const bool parts = bytes && m_tabs->currentIndex() == 1;
    // The cast keeps a byte above 0x7F from turning negative where char is signed: 0xC8 is shown
    // as C8.
    m_length->setText(parts ? QString::fromStdString(byteToHex(std::uint8_t((*bytes)[1]))) : QString());
    m_check->setText(parts ? QString::fromLatin1(QByteArray::fromStdString(bytes->substr(bytes->size() - 2)))
                           : QString());
}

void SendFrameDialog::showHistory()
{
    m_sentBefore->clear();
    m_sentBefore->addItems(m_history->frames());
    // No entry is current, so the placeholder shows and the box does not seem to offer a choice
    // already made.
    m_sentBefore->setCurrentIndex(-1);
    m_sentBefore->setEnabled(!m_history->frames().isEmpty());
}

void SendFrameDialog::send()
{
    const std::optional<Frame> bytes = frame();
    if (!bytes || m_repeat)
        return;
    // Stored before sending, so a frame whose send fails can be picked again. The text is made
    // from the bytes, so the same bytes typed with other spacing count as one entry.
    m_history->add(QString::fromLatin1(hexDumpText(*bytes)).trimmed());
    showHistory();
    const QString position = QString::number(m_position->value());
    if (!m_repeatOn->isChecked()) {
        sendByHand(m_session, m_picked, position, *bytes);
        return;
    }
    // Frame, device and position are copied at the start, so later edits do not change a running
    // repeat. A count of 3 gives left = 3; a count of 0 gives no value and the repeat runs until
    // stopped.
    m_repeat = Repeat{
        *bytes, m_picked, position, m_count->value() > 0 ? std::optional<int>(m_count->value()) : std::nullopt, 0, {}};
    // Comes before the first send, because events run during it and Stop has to be there to be
    // clicked.
    showRepeating();
    sendRepeated();
}

// The next send is due the interval after the last one went, or at once if
// the last one (with its pause) took longer.
void SendFrameDialog::sendRepeated()
{
    if (!m_repeat)
        return;
    // During the send the dialog may be closed and deleted, or Stop clicked. The pointer is tested
    // first, because m_repeat is itself a member and cannot be read once the dialog is gone.
    const QPointer<SendFrameDialog> alive(this);
    // Started before the send, so that the send's own duration counts towards the interval.
    m_repeat->sinceLastSend.start();
    const bool sent = sendByHand(m_session, m_repeat->device, m_repeat->position, m_repeat->frame);
    if (!alive || !m_repeat)
        return;  // closed or stopped meanwhile
    if (!sent) {
        stopRepeating(tr("stopped by a failure"));
        return;
    }
    ++m_repeat->sent;
    // With a count of 3, left goes 2, 1, 0 and the third send ends the repeat. Without a value the
    // decrement is skipped.
    if (m_repeat->left && --*m_repeat->left == 0) {
        stopRepeating(tr("done"));
        return;
    }
    showRepeating();
    // With an interval of 1000 ms, a send that took 300 leaves 700 to wait; one that took 1400
    // gives -400, raised to 0, so the next goes as soon as events are handled.
    m_repeatTimer.start(int(std::max<qint64>(0, m_interval->value() - m_repeat->sinceLastSend.elapsed())));
}

void SendFrameDialog::stopRepeating(const QString &why)
{
    if (!m_repeat)
        return;
    // Read before the reset, which destroys the count.
    const int sent = m_repeat->sent;
    // Has to come before showComputed below, which enables Send only when no repeat is set.
    m_repeat.reset();
    m_repeatTimer.stop();
    m_stop->hide();
    for (QWidget *setting :
         {static_cast<QWidget *>(m_repeatOn), static_cast<QWidget *>(m_interval), static_cast<QWidget *>(m_count)})
        setting->setEnabled(true);
    m_repeatStatus->setText(tr("%1: sent %2").arg(why, sent == 1 ? tr("once") : tr("%1 times").arg(sent)));
    showComputed();
}

// Needs m_repeat to be set. The total is not stored: after 2 sends of 5, left is 3 and the text
// says 2 of 5.
void SendFrameDialog::showRepeating()
{
    m_stop->show();
    m_send->setEnabled(false);
    for (QWidget *setting :
         {static_cast<QWidget *>(m_repeatOn), static_cast<QWidget *>(m_interval), static_cast<QWidget *>(m_count)})
        setting->setEnabled(false);
    const int sent = m_repeat->sent;
    m_repeatStatus->setText(m_repeat->left ? tr("repeating: sent %1 of %2").arg(sent).arg(sent + *m_repeat->left)
                                           : tr("repeating until stopped: sent %1").arg(sent));
}

SendFrameOpener::SendFrameOpener(ConsoleSession &session, QWidget *dialogParent)
    : QObject(dialogParent), m_session(session), m_dialogParent(dialogParent)
{
}

void SendFrameOpener::addMenuItem(LogView &view)
{
    view.addContextMenuExtender(LogView::MenuPart::Devices, [this](QMenu *menu, qsizetype) { addItem(menu); });
}

void SendFrameOpener::addItem(QMenu *menu)
{
    menu->addAction(tr("Send Frame..."), this, [this] { open(); });
}

SendFrameDialog *SendFrameOpener::open(const std::optional<PickedDevice> &device, const QString &deviceId)
{
    if (!m_open) {
        m_open = new SendFrameDialog(m_session, m_dialogParent, m_history);
        m_open->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (device)
        m_open->pick(*device, deviceId);
    m_open->show();
    m_open->raise();
    m_open->activateWindow();
    return m_open;
}
