// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The languages to choose from: the window's Language menu and the
// Language submenu of a log view's Settings. Each is named in its own
// language ("한국어", "English"), so it is found whichever is shown; the
// choice is shown at once (captions, menus, new log lines) and remembered
// for the user's next start.

#include <QObject>

class LogView;
class QMenu;

class LanguageMenu : public QObject {
    Q_OBJECT
public:
    LanguageMenu(LogView &view, QObject *parent);

    // One check item a language, the one shown now checked.
    static void addChoices(QMenu *menu);
};

// The language the operator chose last in the window; empty when never.
QString rememberedLanguage();
