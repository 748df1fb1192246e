// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_view_settings.h"

#include "log_view.h"

#include <QSettings>

namespace {

// Loads a view's four column switches from QSettings and stores them again on each change. Both
// directions build their keys here, so the name "console" with the option "times" gives
// "logView/console/times".
QString key(const QString &name, const char *option)
{
    return QStringLiteral("logView/%1/%2").arg(name, QLatin1StringView(option));
}

}  // namespace

void rememberColumnOptions(LogView &view, const QString &name)
{
    const QSettings settings;
    LogColumnOptions options;
    options.times = settings.value(key(name, "times"), false).toBool();
    options.timeDeltas = settings.value(key(name, "timeDeltas"), false).toBool();
    options.ascii = settings.value(key(name, "ascii"), false).toBool();
    options.marks = settings.value(key(name, "marks"), false).toBool();
    view.setColumnOptions(options);
    // Connected only after the stored options are applied, so restoring them writes nothing back
    // through this connection. The view is also the context object, which ends the connection with
    // it.
    QObject::connect(&view, &LogView::columnOptionsChanged, &view, [name](const LogColumnOptions &changed) {
        QSettings settings;
        settings.setValue(key(name, "times"), changed.times);
        settings.setValue(key(name, "timeDeltas"), changed.timeDeltas);
        settings.setValue(key(name, "ascii"), changed.ascii);
        settings.setValue(key(name, "marks"), changed.marks);
    });
}
