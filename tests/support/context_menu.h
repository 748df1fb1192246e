// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives a widget's context menu as an operator does: a right-click, then,
// in the menu's own loop, the item chosen by its text, in the menu or in
// one of its submenus (each submenu on the way opened by making its item
// the active one, the item itself taken with the Return key), or the menu
// closed when there is none. Every item, separators and those of submenus
// included (each submenu's after its own item), is shown to `seeItem`
// first. `beforeMenu`, when given, runs on each tick until the menu shows
// and after, for a dialog the chosen item opens; it returns true when it
// has dealt with that tick.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <functional>

// Every item of `menu` and its submenus, depth first.
inline void forEachMenuItem(QMenu *menu, const std::function<void(QAction *)> &see)
{
    for (QAction *action : menu->actions()) {
        see(action);
        if (action->menu())
            forEachMenuItem(action->menu(), see);
    }
}

// The item of `menu` that is `chosen` or holds it in its submenus.
inline QAction *itemLeadingTo(QMenu *menu, QAction *chosen)
{
    for (QAction *action : menu->actions()) {
        if (action == chosen)
            return action;
        if (action->menu() && itemLeadingTo(action->menu(), chosen))
            return action;
    }
    return nullptr;
}

// One tick of choosing `chosen` in the open menu `menu`: taken when it is
// an item of this menu, else the submenu leading to it opened. False when
// it is not in this menu at all.
inline bool stepTowards(QMenu *menu, QAction *chosen)
{
    QAction *next = itemLeadingTo(menu, chosen);
    if (!next)
        return false;
    menu->setActiveAction(next);
    if (next == chosen)
        QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    return true;
}

inline void useContextMenu(QWidget *viewport, const QString &choose, const std::function<void(QAction *)> &seeItem,
                           QPoint at = QPoint(20, 6), const std::function<bool()> &beforeMenu = {})
{
    bool seen = false;
    bool done = false;
    QAction *chosen = nullptr;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (beforeMenu && beforeMenu())
            return;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || done)
            return;
        if (!seen) {
            seen = true;
            forEachMenuItem(menu, [&](QAction *action) {
                seeItem(action);
                if (!chosen && !choose.isEmpty() && action->text() == choose && !action->menu())
                    chosen = action;
            });
            if (!chosen) {
                done = true;
                menu->close();
                return;
            }
        }
        if (stepTowards(menu, chosen) && itemLeadingTo(menu, chosen) == chosen)
            done = true;
    });
    driver.start();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &rightClick);
}
