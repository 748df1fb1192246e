// SPDX-License-Identifier: GPL-3.0-or-later
#include "cockpit.h"

#include "ui_Unit1.h"

#include "Unit1.h"
#include "detachable_view.h"
#include "device_commands.h"
#include "device_statistics.h"
#include "devices_view.h"
#include "send_frame_dialog.h"
#include "window_growth.h"
#include "window_menus.h"
#include "window_title.h"

#include <QMenu>
#include <QShortcut>

#include <algorithm>

namespace {
// Devices listed by name in the window's menus; a longer list would not
// fit on a screen.
constexpr int devicesInMenus = 12;
}  // namespace

Cockpit::Cockpit(TForm1 &form, Ui::TForm1 &ui, ConsoleSession &session)
    : QObject(&form),
      m_form(form),
      m_session(session),
      m_clientList(ui.ListBox1),
      m_statistics(new DeviceStatistics(session.events(), this)),
      m_growth(new WindowGrowth(form)),
      m_detachable(new DetachableView(*ui.Memo1, form, tr("Protocol View"))),
      m_sendFrame(new SendFrameOpener(session, &form)),
      m_commands(new DeviceCommands(form, *ui.Memo1, *m_sendFrame, m_statistics))
{
    new WindowTitle(form, session);
    m_sendFrame->addMenuItem(*ui.Memo1);
    placeControls(ui);
    connect(m_detachable, &DetachableView::detachedChanged, this, [this, memo = ui.Memo1](bool detached) {
        m_growth->addLike(m_detachable->standIn(), memo);
        m_growth->setProtocolViewAway(detached);
    });
    connect(m_growth, &WindowGrowth::cockpitChanged, this, &Cockpit::placeDevices);

    for (LogView *view : {ui.Memo1, ui.Memo2}) {
        view->addContextMenuExtender(LogView::MenuPart::Devices,
                                     [this](QMenu *menu, qsizetype) { addDevicesItem(menu); });
        // The device of the line under the pointer: its commands.
        view->addContextMenuExtender(LogView::MenuPart::Line, [this, view](QMenu *menu, qsizetype line) {
            const QString address = view->lineDevice(line);
            if (!address.isEmpty())
                addDeviceMenu(menu, address);
        });
    }
    auto *devicesKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), &form);
    connect(devicesKey, &QShortcut::activated, this, &Cockpit::openDevices);

    m_clientList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_clientList, &QWidget::customContextMenuRequested, this, &Cockpit::showClientListMenu);
}

// Protocol View takes most of the room a larger window gives, the card log
// and the client list the rest; every other control moves with what it
// stands beside.
void Cockpit::placeControls(Ui::TForm1 &ui)
{
    using G = WindowGrowth;
    m_growth->add(ui.ListBox1, G::Across::Stays, G::Down::Stays, G::Takes::ListRoom);
    m_growth->add(ui.Memo1, G::Across::Stays, G::Down::UnderList, G::Takes::ProtocolViewRoom);
    m_growth->add(ui.Memo2, G::Across::Stays, G::Down::UnderProtocolView, G::Takes::CardLogRoom);
    for (QWidget *above : std::initializer_list<QWidget *>{ui.Label1, ui.Label9})
        m_growth->add(above, G::Across::Stays, G::Down::Stays);
    m_growth->add(ui.Label2, G::Across::Stays, G::Down::UnderList);
    // The element type is spelled out because a button and a label have no common pointer type to
    // deduce.
    for (QWidget *under : std::initializer_list<QWidget *>{ui.Button6, ui.Label10})
        m_growth->add(under, G::Across::Stays, G::Down::UnderProtocolView);
    for (QWidget *beside : std::initializer_list<QWidget *>{
             ui.Label3, ui.Label4, ui.Label5, ui.Label6, ui.Label7, ui.Label8, ui.Button1, ui.Button4, ui.Edit2,
             ui.Button3, ui.Button5, ui.Edit3, ui.Edit4, ui.Edit5, ui.Button7, ui.CheckBox1, ui.Edit6, ui.Panel1})
        m_growth->add(beside, G::Across::BesideList, G::Down::Stays);
    for (QWidget *right : std::initializer_list<QWidget *>{ui.Button2, ui.Edit1, ui.Button10, ui.Button11})
        m_growth->add(right, G::Across::WithRightEdge, G::Down::Stays);
}

DevicesView *Cockpit::devicesView()
{
    if (!m_devices) {
        m_devices = new DevicesView(*m_statistics, *m_commands, *m_session.ServerSocket1, &m_form);
        m_devices->hide();
        m_growth->setDocked(m_devices);
    }
    return m_devices;
}

// In a cockpit the view is docked and gets the focus; else it opens in a
// window of its own, as large as the screen allows.
DevicesView *Cockpit::openDevices()
{
    DevicesView *view = devicesView();
    if (m_growth->isCockpit()) {
        placeDevices(true);
        view->filter()->setFocus();
        return view;
    }
    if (!view->isWindow()) {
        view->setParent(&m_form, Qt::Window);
        view->setAttribute(Qt::WA_DeleteOnClose);
        const QRect available = fitOnScreen(&m_form);
        view->resize(QSize(1000, 640).boundedTo(available.size()));
    }
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

void Cockpit::placeDevices(bool cockpit)
{
    if (!cockpit) {
        if (m_devices && !m_devices->isWindow())
            m_devices->hide();
        return;
    }
    DevicesView *view = devicesView();
    if (view->isWindow()) {
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->setParent(&m_form, Qt::Widget);
    }
    m_growth->placeControls();
    view->show();
}

void Cockpit::addDevicesItem(QMenu *menu)
{
    menu->addAction(tr("Devices..."), this, &Cockpit::openDevices)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
}

void Cockpit::addDeviceMenu(QMenu *menu, const QString &address)
{
    const TServerSocket *server = m_session.ServerSocket1;
    m_commands->addItems(menu->addMenu(address), address, [server, address] { return pickDevice(*server, address); });
}

// The window's menus: the devices view and each device seen, up to a
// screenful; the rest are in the devices view.
void Cockpit::addMenus(WindowMenus &menus, LogView &protocolView)
{
    menus.add(WindowMenus::Menu::Devices, [this](QMenu *menu) { addDevicesItem(menu); });
    menus.add(WindowMenus::Menu::Devices, [this](QMenu *menu) {
        const int listed = std::min(m_statistics->count(), devicesInMenus);
        for (int row = 0; row < listed; ++row)
            addDeviceMenu(menu, m_statistics->device(row).address);
        addMoreDevicesNote(menu);
    });
    menus.add(WindowMenus::Menu::View, [this, &protocolView](QMenu *menu) {
        QMenu *devices = menu->addMenu(tr("Show Only a Device's Lines"));
        const int listed = std::min(m_statistics->count(), devicesInMenus);
        for (int row = 0; row < listed; ++row)
            protocolView.addDeviceFilterAction(devices, -1, m_statistics->device(row).address);
        if (listed == 0)
            devices->addAction(tr("(no device yet)"))->setEnabled(false);
        addMoreDevicesNote(devices);
        menu->addSeparator();
        m_detachable->addNamedItem(menu);
    });
}

void Cockpit::addMoreDevicesNote(QMenu *menu)
{
    const int more = m_statistics->count() - devicesInMenus;
    if (more > 0)
        menu->addAction(tr("%n more in the devices view...", nullptr, more), this, &Cockpit::openDevices);
}

void Cockpit::showClientListMenu(const QPoint &where)
{
    const QListWidgetItem *item = m_clientList->itemAt(where);
    if (!item)
        return;
    const std::optional<PickedDevice> picked = pickDevice(*m_session.ServerSocket1, m_clientList->row(item));
    if (!picked)
        return;
    QMenu menu(m_clientList);
    m_commands->addItems(&menu, picked->address, [picked]() -> std::optional<PickedDevice> {
        if (!picked->connection)
            return std::nullopt;
        return picked;
    });
    menu.addSeparator();
    addDevicesItem(&menu);
    WindowMenus::showShortcutsOnly(&menu);  // Ctrl+D is the window's own
    menu.exec(m_clientList->viewport()->mapToGlobal(where));
}
