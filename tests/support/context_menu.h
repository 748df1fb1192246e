// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives a widget's context menu as an operator does: a right-click, then,
// in the menu's own loop, the item chosen by its text (the Return key on
// it), or the menu closed when there is none. Every item, separators
// included, is shown to `seeItem` first. `beforeMenu`, when given, runs on
// each tick until the menu shows and after, for a dialog the chosen item
// opens; it returns true when it has dealt with that tick.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <functional>

inline void useContextMenu(QWidget *viewport, const QString &choose, const std::function<void(QAction *)> &seeItem,
                           QPoint at = QPoint(20, 6), const std::function<bool()> &beforeMenu = {})
{
    bool seen = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (beforeMenu && beforeMenu())
            return;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || seen)
            return;
        seen = true;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            seeItem(action);
            if (!choose.isEmpty() && action->text() == choose)
                chosen = action;
        }
        if (!chosen) {
            menu->close();
            return;
        }
        menu->setActiveAction(chosen);
        QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    });
    driver.start();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &rightClick);
}
