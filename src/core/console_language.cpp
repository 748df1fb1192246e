// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {
// Lists the translations found in the resource folder, puts a chosen one in place for the
// application and remembers its code. The translator and the code live in function-local statics
// that last between calls, and installLanguage() is what changes them. It checks the requested
// code against availableLanguages(), so the folder listing decides what can be installed.
const QString designLanguage = QStringLiteral("ko");
const QString translationFolder = QStringLiteral(":/i18n");
const QString translationPrefix = QStringLiteral("cardconsole_");

std::unique_ptr<QTranslator> &installedTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

QString &installedCode()
{
    static QString code = designLanguage;
    return code;
}
}  // namespace

QStringList availableLanguages()
{
    QStringList codes{designLanguage};
    const QStringList files =
        QDir(translationFolder).entryList({translationPrefix + QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    // Strips the prefix and the three characters of ".qm": "cardconsole_en.qm" gives "en".
    for (const QString &file : files)
        codes << file.mid(translationPrefix.size()).chopped(3);
    return codes;
}

QString languageName(const QString &code)
{
    // A language's own name where it differs ("Korean (한국어)"); Qt's
    // native names also name a country ("American English"), which a
    // translation for every English reader does not mean.
    const QLocale locale(code);
    const QString english = QLocale::languageToString(locale.language());
    const QString native = locale.nativeLanguageName();
    // "American English" contains "English", so "en" yields plain "English"; an empty native name
    // also falls back to the English one.
    if (native.isEmpty() || native.contains(english, Qt::CaseInsensitive))
        return english;
    return QStringLiteral("%1 (%2)").arg(english, native);
}

bool installLanguage(const QString &code)
{
    if (!availableLanguages().contains(code))
        return false;
    std::unique_ptr<QTranslator> &translator = installedTranslator();
    // The application holds a plain pointer to the translator, so it is removed there before the
    // object is destroyed.
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    // The design's texts are the source texts, so "ko" needs no translator at all.
    if (code != designLanguage) {
        auto loaded = std::make_unique<QTranslator>();
        if (!loaded->load(translationPrefix + code, translationFolder))
            return false;
        QCoreApplication::installTranslator(loaded.get());
        translator = std::move(loaded);
    }
    installedCode() = code;
    return true;
}

QString installedLanguage()
{
    return installedCode();
}
