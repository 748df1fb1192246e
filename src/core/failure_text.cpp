// SPDX-License-Identifier: GPL-3.0-or-later
#include "failure_text.h"

#include <QFileInfo>

// Shapes a failure's message, its box title and the line counting later failures, each computed
// from its argument alone. An empty message is returned as it is, because back() needs a
// character.
QString failureBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

QString applicationTitle(const QString &programFilePath)
{
    const QString fileName = QFileInfo(programFilePath).fileName();
    // Without a full stop indexOf() gives -1, and left(-1) keeps the whole name.
    const QString name = fileName.left(fileName.indexOf(u'.'));
    if (name.isEmpty())
        return name;
    return name.front() + name.mid(1).toLower();
}

QString laterFailuresText(int laterFailures)
{
    if (laterFailures == 1)
        return QStringLiteral("1 more failure came while this box was open; the newest is shown.");
    return QStringLiteral("%1 more failures came while this box was open; the newest is shown.").arg(laterFailures);
}
