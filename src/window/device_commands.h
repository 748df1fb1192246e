// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the operator can do to one device from a list of devices (the client
// list's and the device table's context menus): poll, approve or reject it
// through the designed handlers (its position written into INDEX, and the
// device ID it last reported into Device ID), send it a frame, show only its
// lines in Protocol View, copy its address. Each item acts on the device as
// it was picked, wherever it is listed when the item is chosen; once it has
// left, the item fails naming it.

#include "picked_device.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class DeviceStatistics;
class LogView;
class QMenu;
class SendFrameOpener;
class TForm1;

class DeviceCommands : public QObject {
    Q_OBJECT
public:
    // Finds the device when an item is chosen; nothing once it has left.
    using Finder = std::function<std::optional<PickedDevice>()>;

    DeviceCommands(TForm1 &form, LogView &protocolView, SendFrameOpener &sendFrame, DeviceStatistics *statistics);

    // The device's items, under a heading that names it.
    void addItems(QMenu *menu, const QString &address, const Finder &find);

private:
    // `press` presses the button on the form.
    void runHandler(const QString &address, const Finder &find, void (*press)(TForm1 &));
    QString latestDeviceId(const QString &address) const;

    TForm1 &m_form;
    LogView &m_protocolView;
    SendFrameOpener &m_sendFrame;
    QPointer<DeviceStatistics> m_statistics;
};
