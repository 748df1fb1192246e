// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_menus.h"

#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

namespace {

// Retitles the menu bar's menus when another language is installed.
class MenuBarTitles : public QObject {
public:
    // The bar is this object's parent, so the filter goes when the bar does and needs no other
    // owner.
    MenuBarTitles(QMenuBar *bar, std::vector<std::pair<QMenu *, WindowMenus::Menu>> menus)
        : QObject(bar), m_menus(std::move(menus))
    {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            for (const auto &[menu, which] : m_menus)
                menu->setTitle(WindowMenus::title(which));
        }
        // Passes the event on, so the bar still handles the language change itself.
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<std::pair<QMenu *, WindowMenus::Menu>> m_menus;
};

}  // namespace

WindowMenus::WindowMenus(QObject *parent) : QObject(parent) {}

void WindowMenus::add(Menu menu, Filler filler)
{
    // Kept in the order added; fill() reads this list each time, so a filler added after the bar
    // is made shows at the menu's next opening.
    m_fillers.emplace_back(menu, std::move(filler));
}

// Later, not now: an item's slot may still run (a dialog it opened) when
// its menu opens again.
void WindowMenus::empty(QMenu *menu)
{
    // This only detaches the actions: one owned by something other than the menu lives on.
    for (QAction *action : menu->actions())
        menu->removeAction(action);
    const QObjectList children = menu->children();
    for (QObject *child : children) {
        // The menu's own action is its child too, and is what stands for it in the bar; deleting
        // it would take the menu out of the bar.
        if (child == menu->menuAction())
            continue;
        if (qobject_cast<QMenu *>(child) || qobject_cast<QActionGroup *>(child) || qobject_cast<QAction *>(child))
            child->deleteLater();
    }
}

void WindowMenus::fill(Menu menu, QMenu *into) const
{
    empty(into);
    for (const auto &[which, filler] : m_fillers) {
        if (which != menu)
            continue;
        // A separator goes only between groups: two fillers that each add items give one, and a
        // first filler that adds nothing gives no leading line.
        if (!into->isEmpty())
            into->addSeparator();
        filler(into);
    }
}

void WindowMenus::showShortcutsOnly(QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        // Set on the action itself, so an action also shown elsewhere changes there too.
        action->setShortcutContext(Qt::WidgetShortcut);
        if (action->menu())
            showShortcutsOnly(action->menu());
    }
}

QString WindowMenus::title(Menu menu)
{
    switch (menu) {
    case Menu::File: return tr("&File");
    case Menu::Edit: return tr("&Edit");
    case Menu::View: return tr("&View");
    case Menu::Devices: return tr("&Devices");
    case Menu::Settings: return tr("&Settings");
    case Menu::Language: return tr("&Language");
    }
    return {};
}

QMenuBar *WindowMenus::makeMenuBar(QWidget *parent) const
{
    auto *bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("menuBar"));
    std::vector<std::pair<QMenu *, Menu>> menus;
    for (const Menu which : all) {
        QMenu *menu = bar->addMenu(title(which));
        // The enum's value names the menu: File is "menu0", Language "menu5", so reordering the
        // enum renames them.
        menu->setObjectName(QStringLiteral("menu%1").arg(int(which)));
        connect(menu, &QMenu::aboutToShow, this, [this, menu, which] {
            // Filling makes new actions, so their shortcuts must be restricted after it, at every
            // opening.
            fill(which, menu);
            showShortcutsOnly(menu);
        });
        menus.emplace_back(menu, which);
        // Filled once now too, so keyboard navigation and tests find items.
        fill(which, menu);
        showShortcutsOnly(menu);
    }
    new MenuBarTitles(bar, std::move(menus));
    return bar;
}
