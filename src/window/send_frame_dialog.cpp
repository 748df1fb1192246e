#include "send_frame_dialog.h"

#include "console_session.h"
#include "event_dispatch.h"
#include "hex.h"
#include "log_view.h"

#include <QDialogButtonBox>
#include <QFormLayout>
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
#include <memory>

namespace {

// Frame parts are bytes: a character beyond one byte has no single byte to be.
std::optional<std::string> bytesOf(const QString &text)
{
    if (!std::ranges::all_of(text, [](QChar c) { return c.unicode() <= 0xFF; }))
        return std::nullopt;
    return text.toLatin1().toStdString();
}

QLineEdit *lineEdit(const char *name, int maxLength, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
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

}  // namespace

SendFrameDialog::SendFrameDialog(ConsoleSession &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_position(new QSpinBox(this)), m_tabs(new QTabWidget(this))
{
    setWindowTitle(tr("Send Frame"));
    m_position->setObjectName(QStringLiteral("position"));
    m_position->setRange(0, 99999);

    auto *hexPage = new QWidget(m_tabs);
    m_hex = lineEdit("hex", 0, hexPage);
    m_hex->setPlaceholderText(QStringLiteral("02 05 30 31 52 35 36"));
    auto *hexForm = new QFormLayout(hexPage);
    hexForm->addRow(tr("Bytes (hex):"), m_hex);

    auto *partsPage = new QWidget(m_tabs);
    m_deviceId = lineEdit("deviceId", 2, partsPage);
    m_deviceId->setText(QStringLiteral("01"));
    m_command = lineEdit("command", 2, partsPage);
    m_command->setText(QStringLiteral("R"));
    m_data = lineEdit("data", int(maxFramePartsSize) - 4, partsPage);
    m_length = shownValue("length", partsPage);
    m_check = shownValue("check", partsPage);
    auto *partsForm = new QFormLayout(partsPage);
    partsForm->addRow(tr("Device ID:"), m_deviceId);
    partsForm->addRow(tr("Command:"), m_command);
    partsForm->addRow(tr("Data:"), m_data);
    partsForm->addRow(tr("Length byte:"), m_length);
    partsForm->addRow(tr("Check value:"), m_check);

    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(hexPage, tr("Hex bytes"));
    m_tabs->addTab(partsPage, tr("Frame parts"));

    m_bytes = shownValue("bytes", this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_send = buttons->addButton(tr("Send"), QDialogButtonBox::ActionRole);
    m_send->setObjectName(QStringLiteral("send"));

    auto *top = new QFormLayout;
    top->addRow(tr("Position:"), m_position);
    top->addRow(tr("Frame:"), m_bytes);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    for (QLineEdit *edit : {m_hex, m_deviceId, m_command, m_data})
        connect(edit, &QLineEdit::textChanged, this, &SendFrameDialog::showComputed);
    connect(m_tabs, &QTabWidget::currentChanged, this, &SendFrameDialog::showComputed);
    connect(m_send, &QPushButton::clicked, this, &SendFrameDialog::send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showComputed();
}

void SendFrameDialog::addMenuItem(LogView &view, ConsoleSession &session, QWidget *dialogParent)
{
    auto open = std::make_shared<QPointer<SendFrameDialog>>();
    view.addContextMenuExtender([open, &session, dialogParent](QMenu *menu) {
        menu->addAction(tr("Send Frame..."), dialogParent, [open, &session, dialogParent] {
            if (!*open) {
                *open = new SendFrameDialog(session, dialogParent);
                (*open)->setAttribute(Qt::WA_DeleteOnClose);
            }
            (*open)->show();
            (*open)->raise();
            (*open)->activateWindow();
        });
    });
}

std::optional<Frame> SendFrameDialog::frame() const
{
    if (m_tabs->currentIndex() == 0) {
        const auto text = bytesOf(m_hex->text());
        auto bytes = text ? parseHexRuns(*text) : std::nullopt;
        if (!bytes || bytes->empty())
            return std::nullopt;
        return bytes;
    }
    const auto id = bytesOf(m_deviceId->text());
    const auto command = bytesOf(m_command->text());
    const auto data = bytesOf(m_data->text());
    if (!id || id->size() != 2 || !command || command->empty() || !data)
        return std::nullopt;
    return buildFrameFromParts(*id, *command, *data);
}

// The length byte and check value are shown as they are computed, so what
// Send sends is never a surprise.
void SendFrameDialog::showComputed()
{
    const std::optional<Frame> bytes = frame();
    m_send->setEnabled(bytes.has_value());
    m_bytes->setText(bytes ? QString::fromLatin1(hexDumpText(*bytes)).trimmed() : tr("(not a frame yet)"));
    const bool parts = bytes && m_tabs->currentIndex() == 1;
    m_length->setText(parts ? QString::fromStdString(byteToHex(std::uint8_t((*bytes)[1]))) : QString());
    m_check->setText(parts ? QString::fromLatin1(QByteArray::fromStdString(bytes->substr(bytes->size() - 2))) : QString());
}

// Copies first: the send's pause lets events run, and the dialog may close
// meanwhile.
void SendFrameDialog::send()
{
    const std::optional<Frame> bytes = frame();
    if (!bytes)
        return;
    ConsoleSession &session = m_session;
    const QString position = QString::number(m_position->value());
    const Frame sent = *bytes;
    dispatchEvent([&session, &position, &sent] { session.sendFrame(position, sent); });
}
