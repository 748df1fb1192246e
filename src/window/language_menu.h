// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Language" in a log view's context menu: the design's texts or a
// translation, shown at once (captions, menus, new log lines) and
// remembered for the user's next start.

#include <QObject>

class LogView;

class LanguageMenu : public QObject {
    Q_OBJECT
public:
    LanguageMenu(LogView &view, QObject *parent);
};

// The language the operator chose last in the window; empty when never.
QString rememberedLanguage();
