// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the console window adds to the design for many devices: the window
// grows (the logs and the client list take the room), Protocol View can be
// opened in a window of its own, the title shows what the operator set
// going, the devices view with its statistics and charts (its menu item
// and Ctrl+D), and each device's commands in the client list's context
// menu and the device table's.

#include <QObject>
#include <QPointer>

class ConsoleSession;
class DetachableView;
class DeviceCommands;
class DeviceStatistics;
class DevicesView;
class LogView;
class QListWidget;
class QMenu;
class QPoint;
class SendFrameOpener;
class TForm1;
class WindowGrowth;
class WindowMenus;
namespace Ui {
class TForm1;
}

class Cockpit : public QObject {
    Q_OBJECT
public:
    // Made once the window's controls are at their designed places.
    Cockpit(TForm1 &form, Ui::TForm1 &ui, ConsoleSession &session);

    DeviceStatistics &statistics() const { return *m_statistics; }
    DetachableView &detachableProtocolView() const { return *m_detachable; }
    SendFrameOpener &sendFrameOpener() const { return *m_sendFrame; }
    // The devices view, opened (or raised) now: docked in a cockpit, else
    // in a window of its own.
    DevicesView *openDevices();
    // The devices view, made on first use (hidden until opened or docked).
    DevicesView *devicesView();
    // Its items in the window's menus: the devices view, each device's
    // commands, a device's lines, Protocol View in its own window.
    void addMenus(WindowMenus &menus, LogView &protocolView);

private:
    void addDevicesItem(QMenu *menu);
    // A submenu named after the device with its commands.
    void addDeviceMenu(QMenu *menu, const QString &address);
    void addMoreDevicesNote(QMenu *menu);
    void placeControls(Ui::TForm1 &ui);
    // Docked while the window is a cockpit; hidden when it stops being one.
    void placeDevices(bool cockpit);
    void showClientListMenu(const QPoint &where);

    TForm1 &m_form;
    ConsoleSession &m_session;
    QListWidget *m_clientList;
    DeviceStatistics *m_statistics;
    WindowGrowth *m_growth;
    DetachableView *m_detachable;
    SendFrameOpener *m_sendFrame;
    DeviceCommands *m_commands;
    QPointer<DevicesView> m_devices;
};
