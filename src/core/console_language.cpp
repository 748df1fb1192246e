// SPDX-License-Identifier: GPL-3.0-or-later
#include "console_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace {
// Lists the translations found in the resource folder, puts a chosen one in place for the
// application and remembers its code. The translator and the code live in function-local statics
// that last between calls, and installLanguage() is what changes them. It checks the requested
// code against availableLanguages(), so the folder listing decides what can be installed.
const QString designLanguage = QStringLiteral("ko");
const QString translationFolder = QStringLiteral(":/i18n");
const QString translationPrefix = QStringLiteral("cardconsole_");

// The console's translation and Qt's own (its dialogs' and buttons' texts).
std::vector<std::unique_ptr<QTranslator>> &installedTranslators()
{
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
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
    for (const QString &file : files) {
        const QString code = file.mid(translationPrefix.size()).chopped(3);
        if (code != designLanguage)
            codes << code;
    }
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

QString languageOwnName(const QString &code)
{
    const QLocale locale(code);
    const QString native = locale.nativeLanguageName();
    if (native.isEmpty() || locale.language() == QLocale::English)
        return QLocale::languageToString(locale.language());
    return native;
}

// The design's own language has a translation too: the design's texts
// are the source and stay as they are, what was added since is Korean in
// it. Without its file (a build without translations) the design's texts
// still show.
bool installLanguage(const QString &code)
{
    if (!availableLanguages().contains(code))
        return false;
    std::vector<std::unique_ptr<QTranslator>> &translators = installedTranslators();
    for (const std::unique_ptr<QTranslator> &translator : translators)
        QCoreApplication::removeTranslator(translator.get());
    translators.clear();
    const std::pair<QString, QString> files[] = {
        {translationPrefix + code, translationFolder},
        {QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)},
    };
    for (const auto &[name, folder] : files) {
        auto loaded = std::make_unique<QTranslator>();
        if (!loaded->load(name, folder))
            continue;
        QCoreApplication::installTranslator(loaded.get());
        translators.push_back(std::move(loaded));
    }
    installedCode() = code;
    return true;
}

void removeTranslations()
{
    for (const std::unique_ptr<QTranslator> &translator : installedTranslators())
        QCoreApplication::removeTranslator(translator.get());
    installedTranslators().clear();
    installedCode() = designLanguage;
}

QString installedLanguage()
{
    return installedCode();
}
