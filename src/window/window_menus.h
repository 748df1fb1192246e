// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's menus, in sight: File, Edit, View, Devices, Settings and
// Language, each filled afresh when it opens by the parts that own its
// items (the same items those parts put in the logs' context menus), so
// every item shows what holds now (checked, enabled) and names its
// shortcut. A shortcut shown here is only shown: the key is the view's or
// the window's own, so a field keeps its Ctrl+C and a log its Ctrl+F.
// The window holds the registry; the program shows it as a menu bar above
// the designed area (ConsoleWindow).

#include <QObject>

#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class QWidget;

class WindowMenus : public QObject {
    Q_OBJECT
public:
    enum class Menu { File, Edit, View, Devices, Settings, Language };
    static constexpr Menu all[] = {Menu::File, Menu::Edit, Menu::View, Menu::Devices, Menu::Settings, Menu::Language};
    using Filler = std::function<void(QMenu *)>;

    explicit WindowMenus(QObject *parent = nullptr);

    // A group of items for `menu`, after the groups added before it.
    void add(Menu menu, Filler filler);
    // The menu's items as they are now, in `into` (emptied first).
    void fill(Menu menu, QMenu *into) const;
    // "&File", "파일(&F)": the menu's title in the language installed.
    static QString title(Menu menu);
    // A menu bar of every menu, refilled as each opens and retitled when
    // the language changes.
    QMenuBar *makeMenuBar(QWidget *parent) const;

    // Shortcuts of the items in `menu` and its submenus shown, never taken.
    static void showShortcutsOnly(QMenu *menu);
    // Empties `menu` of its items and the submenus and groups made for them.
    static void empty(QMenu *menu);

private:
    std::vector<std::pair<Menu, Filler>> m_fillers;
};
