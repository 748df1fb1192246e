// SPDX-License-Identifier: GPL-3.0-or-later
#include "language_menu.h"

#include "console_language.h"
#include "log_view.h"

#include <QActionGroup>
#include <QMenu>
#include <QSettings>

namespace {
// Shared by the menu, which writes it, and rememberedLanguage(), which reads it.
const QString languageKey = QStringLiteral("window/language");
}  // namespace

LanguageMenu::LanguageMenu(LogView &view, QObject *parent) : QObject(parent)
{
    view.addContextMenuExtender([this](QMenu *menu) {
        QMenu *languages = menu->addMenu(tr("Language"));
        // The group is exclusive, so one language at most is ticked, and it is deleted with its
        // submenu.
        auto *group = new QActionGroup(languages);
        for (const QString &code : availableLanguages()) {
            QAction *choice = languages->addAction(languageName(code));
            choice->setCheckable(true);
            choice->setChecked(code == installedLanguage());
            group->addAction(choice);
            connect(choice, &QAction::triggered, this, [code] {
                // A language that could not be installed is not remembered, so the setting keeps
                // the last one that worked.
                if (!installLanguage(code))
                    return;
                QSettings().setValue(languageKey, code);
            });
        }
    });
}

// A key never written gives an invalid value, whose text is empty.
QString rememberedLanguage()
{
    return QSettings().value(languageKey).toString();
}
