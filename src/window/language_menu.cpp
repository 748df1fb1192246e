// SPDX-License-Identifier: GPL-3.0-or-later
#include "language_menu.h"

#include "console_language.h"
#include "log_view.h"

#include <QActionGroup>
#include <QMenu>
#include <QSettings>

namespace {
// Written by addChoices() and read by rememberedLanguage(); another key would lose choices already
// stored.
const QString languageKey = QStringLiteral("window/language");
}  // namespace

LanguageMenu::LanguageMenu(LogView &view, QObject *parent) : QObject(parent)
{
    // The lambda captures nothing, as addChoices() is static, so it does not depend on this
    // object's lifetime.
    view.addContextMenuExtender(LogView::MenuPart::Settings,
                                [](QMenu *menu, qsizetype) { addChoices(menu->addMenu(tr("Language"))); });
}

void LanguageMenu::addChoices(QMenu *menu)
{
    // Exclusive by default, so checking one language unchecks the others; the menu owns it.
    auto *group = new QActionGroup(menu);
    for (const QString &code : availableLanguages()) {
        QAction *choice = menu->addAction(languageOwnName(code));
        choice->setCheckable(true);
        choice->setChecked(code == installedLanguage());
        group->addAction(choice);
        QObject::connect(choice, &QAction::triggered, choice, [code] {
            // A language that could not be installed is not remembered.
            if (!installLanguage(code))
                return;
            QSettings().setValue(languageKey, code);
        });
    }
}

QString rememberedLanguage()
{
    return QSettings().value(languageKey).toString();
}
