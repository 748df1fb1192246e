// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_commands.h"

#include "Unit1.h"
#include "device_statistics.h"
#include "event_dispatch.h"
#include "line_filter.h"
#include "log_view.h"
#include "send_frame_dialog.h"
#include "session_texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace {

// Turns an empty result of the finder into an exception that names the device, so callers below
// can use the device without a check. Both call it inside a dispatchEvent callback, at the moment
// the command runs and not when the menu is built, since the device may leave in between.
PickedDevice found(const QString &address, const DeviceCommands::Finder &find)
{
    const std::optional<PickedDevice> device = find();
    if (!device)
        throw SessionTexts::deviceLeft(address);
    return *device;
}

}  // namespace

DeviceCommands::DeviceCommands(TForm1 &form, LogView &protocolView, SendFrameOpener &sendFrame,
                               DeviceStatistics *statistics)
    : QObject(&form), m_form(form), m_protocolView(protocolView), m_sendFrame(sendFrame), m_statistics(statistics)
{
}

void DeviceCommands::addItems(QMenu *menu, const QString &address, const Finder &find)
{
    // A device that has left is named so, and nothing can be sent to it.
    const bool present = find().has_value();
    menu->addSection(present ? address : tr("%1 (has left)").arg(address));
    // The lambdas run after this method has returned, so they capture copies of the address and
    // the finder, not the references passed in.
    const QList<QAction *> commands = {
        menu->addAction(tr("Poll"), this,
                        [=, this] { runHandler(address, find, [](TForm1 &form) { form.Button3Click(); }); }),
        menu->addAction(tr("OK승인"), this,
                        [=, this] { runHandler(address, find, [](TForm1 &form) { form.Button5Click(); }); }),
        menu->addAction(tr("에러승인"), this,
                        [=, this] { runHandler(address, find, [](TForm1 &form) { form.Button7Click(); }); }),
        menu->addAction(tr("Send Frame..."), this, [=, this] {
            dispatchEvent([&] { m_sendFrame.open(found(address, find), latestDeviceId(address)); });
        })};
    // Only the four commands that need the device itself are disabled; the two below need just its
    // address and stay usable after it has left.
    for (QAction *command : commands)
        command->setEnabled(present);
    menu->addSeparator();
    menu->addAction(tr("Show Only This Device's Lines"), this,
                    [=, this] { m_protocolView.setFilter(LineFilter::device(address)); });
    menu->addAction(tr("Copy Address"), this, [address] { QGuiApplication::clipboard()->setText(address); });
}

// As if the operator had typed the device's position (and ID) and pressed
// the button: the same log lines, pause and failures.
void DeviceCommands::runHandler(const QString &address, const Finder &find, void (*press)(TForm1 &))
{
    TForm1 &form = m_form;
    const QString id = latestDeviceId(address);
    dispatchEvent([&] {
        // Looked up before any field is written: if the device has left, the exception leaves the
        // form's fields as they were and nothing is pressed.
        const int position = addressedPosition(found(address, find));
        form.setOperatorField(OperatorField::Index, QString::number(position));
        // Without a reported ID the field keeps what it holds. Both fields are set before the
        // press because the handlers take no arguments.
        if (!id.isEmpty())
            form.setOperatorField(OperatorField::DeviceId, id);
        press(form);
    });
}

QString DeviceCommands::latestDeviceId(const QString &address) const
{
    if (!m_statistics)
        return {};
    // A negative row means the statistics do not know the address, which gives the same empty ID
    // as having no statistics.
    const int row = m_statistics->rowOf(address);
    return row < 0 ? QString() : m_statistics->device(row).latestDeviceId;
}
