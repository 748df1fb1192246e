// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language the console shows its texts in. Without a choice it shows
// the design's own texts, byte for byte (Korean and English, as the console
// always did: "ko"); every other language is a translation built into the
// program from translations/cardconsole_<code>.ts.

#include <QString>
#include <QStringList>

// "ko" first, then a code for each translation built in ("en", ...).
QStringList availableLanguages();
// The language's own name for a menu ("한국어", "English").
QString languageName(const QString &code);
// The language's name in that language alone ("한국어", "English"), for a
// choice that must be found whichever language is shown.
QString languageOwnName(const QString &code);
// Shows the console's texts in `code` from now on: texts made after this
// call (captions retranslated, new log lines, failures). False for a code
// that is not available.
bool installLanguage(const QString &code);
QString installedLanguage();
// Back to the source texts alone (the design's, and English for what was
// added since), as the headless console and the terminal speak by default.
void removeTranslations();
