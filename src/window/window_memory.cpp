// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_memory.h"

#include "Unit1.h"
#include "cockpit.h"
#include "detachable_view.h"
#include "log_view.h"
#include "open_for_writing.h"
#include "window_menus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps three form fields and the window's layout in QSettings between runs, each group behind its
// own flag. Construction first restores what was kept, then connects: text changes go to
// keepField(), the form's closed signal to keepLayout(), and the log views' menus to the two
// setters. Switching a group off also removes its kept values. The QSettings objects are
// default-constructed, so the application's name and organization must be set beforehand.
const QString fieldsOn = QStringLiteral("window/rememberFields");
const QString layoutOn = QStringLiteral("window/rememberLayout");
const QString geometryKey = QStringLiteral("window/geometry");
const QString detachedKey = QStringLiteral("window/protocolViewDetached");

struct RememberedField {
    OperatorField field;
    const char *key;
};
constexpr RememberedField rememberedFields[] = {
    {OperatorField::Port, "fields/port"},
    {OperatorField::ApprovedCard, "fields/approvedCard"},
    {OperatorField::DeviceId, "fields/deviceId"},
};

// The approved card number is a card number: the settings file is made
// readable by its owner only before one is written to it, whatever the
// umask would make it (Qt rewrites the file keeping its permissions).
void makeOwnerOnly(const QSettings &settings)
{
#ifdef _WIN32
    // Windows keeps them in the user's own registry hive, which only the
    // user (and the system's administrators) may read.
    if (settings.format() == QSettings::NativeFormat)
        return;
#endif
    const QString path = settings.fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
#ifdef _WIN32
    // A file made by openForWriting is the owner's alone.
    const int descriptor = openForWriting(pathForOpening(path).constData(), O_CREAT);
    if (descriptor >= 0)
        ::close(descriptor);
#else
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                                  0600);
    if (descriptor >= 0) {
        ::fchmod(descriptor, 0600);
        ::close(descriptor);
    }
#endif
}

// Why a kept value is not one the operator could have typed into its field
// (see untypedText), or nothing when it is.
QString untypedReason(OperatorField field, const QVariant &kept)
{
    if (kept.typeId() != QMetaType::QString)
        return WindowMemory::tr("not a text");
    const QString text = kept.toString();
    using OperatorFields::UntypedText;
    switch (OperatorFields::untypedText(field, text)) {
    case UntypedText::None: break;
    case UntypedText::TooLong:
        return WindowMemory::tr("%1 characters, more than the %2 it takes")
            .arg(text.size())
            .arg(OperatorFields::typedLengthLimit(field));
    case UntypedText::ControlCharacter: {
        const auto control = std::ranges::find_if(text, [](QChar c) { return c.category() == QChar::Other_Control; });
        const QString code = QStringLiteral("%1").arg(control->unicode(), 4, 16, QLatin1Char('0')).toUpper();
        return WindowMemory::tr("a control character, U+%1, which no key types").arg(code);
    }
    }
    return {};
}

}  // namespace

WindowMemory::WindowMemory(TForm1 &form) : QObject(&form), m_form(form)
{
    restore();
    for (const RememberedField &remembered : rememberedFields)
        m_typed.insert(remembered.field, form.fieldEdit(remembered.field)->text());
    connect(&form, &TForm1::fieldTyped, this, [this](OperatorField field, const QString &text) {
        for (const RememberedField &remembered : rememberedFields) {
            if (remembered.field != field)
                continue;
            m_typed.insert(field, text);
            keepField(remembered.key, text);
        }
    });
    connect(&form, &TForm1::closed, this, &WindowMemory::keepLayout);
    for (LogView *view : form.findChildren<LogView *>())
        view->addContextMenuExtender(LogView::MenuPart::Settings, [this](QMenu *menu, qsizetype) { addItems(menu); });
    form.menus().add(WindowMenus::Menu::Settings, [this](QMenu *menu) { addItems(menu); });
}

void WindowMemory::addItems(QMenu *menu)
{
    QAction *fields = menu->addAction(tr("Remember Fields"), this, &WindowMemory::setRemembersFields);
    fields->setCheckable(true);
    fields->setChecked(m_fields);
    QAction *layout = menu->addAction(tr("Remember Window Layout"), this, &WindowMemory::setRemembersLayout);
    layout->setCheckable(true);
    layout->setChecked(m_layout);
}

void WindowMemory::restore()
{
    const QSettings settings;
    m_fields = settings.value(fieldsOn, false).toBool();
    m_layout = settings.value(layoutOn, false).toBool();
    if (m_fields) {
        for (const RememberedField &remembered : rememberedFields)
            restoreField(settings, remembered.field, remembered.key);
    }
    if (m_layout) {
        m_form.window()->restoreGeometry(settings.value(geometryKey).toByteArray());
        if (settings.value(detachedKey, false).toBool())
            m_form.cockpit().detachableProtocolView().detach();
    }
}

// A kept value is given back only as the operator could have typed it: a
// settings file edited or damaged by something else must not fill a field
// with what its limits keep out (a card number of 30 characters, megabytes
// of text). Such a value is left where it is, said in one line on standard
// error, and the field starts as designed.
void WindowMemory::restoreField(const QSettings &settings, OperatorField field, const char *key)
{
    const QVariant kept = settings.value(QLatin1StringView(key));
    if (!kept.isValid())
        return;
    if (const QString why = untypedReason(field, kept); !why.isEmpty()) {
        const QString line = tr("cardconsole: %1 in %2 is not what its field takes (%3) and is ignored; the field "
                                "starts as designed")
                                 .arg(QLatin1StringView(key), settings.fileName(), why);
        std::fprintf(stderr, "%s\n", qUtf8Printable(line));
        std::fflush(stderr);
        return;
    }
    m_form.setOperatorField(field, kept.toString());
}

void WindowMemory::setRemembersFields(bool on)
{
    m_fields = on;
    QSettings settings;
    if (on)
        makeOwnerOnly(settings);
    settings.setValue(fieldsOn, on);
    for (const RememberedField &remembered : rememberedFields) {
        if (on)
            settings.setValue(QLatin1StringView(remembered.key), m_typed.value(remembered.field));
        else
            settings.remove(QLatin1StringView(remembered.key));  // nothing kept that is not asked for
    }
}

void WindowMemory::setRemembersLayout(bool on)
{
    m_layout = on;
    QSettings().setValue(layoutOn, on);
    // Relies on m_layout being set above: switched on, this saves the present layout; switched
    // off, it removes both layout keys.
    keepLayout();
}

void WindowMemory::keepField(const char *key, const QString &text)
{
    if (!m_fields)
        return;
    QSettings settings;
    makeOwnerOnly(settings);
    settings.setValue(QLatin1StringView(key), text);
}

void WindowMemory::keepLayout()
{
    QSettings settings;
    if (!m_layout) {
        settings.remove(geometryKey);
        settings.remove(detachedKey);
        return;
    }
    settings.setValue(geometryKey, m_form.window()->saveGeometry());
    settings.setValue(detachedKey, m_form.cockpit().detachableProtocolView().isDetached());
}
