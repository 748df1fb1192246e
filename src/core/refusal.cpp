// SPDX-License-Identifier: GPL-3.0-or-later
#include "refusal.h"

#include <QCoreApplication>

namespace {

QString withArguments(const QString &text, const QStringList &arguments)
{
    QString filled;
    filled.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A "%" that is the text's last character has no digit after it and is copied as it
        // stands, as is "%3" when there are two arguments. One digit is read, so "%12" gives the
        // first argument and then "2".
        const int number = i + 1 < text.size() && text[i] == u'%' ? text[i + 1].digitValue() : -1;
        if (number >= 1 && number <= arguments.size()) {
            filled += arguments[number - 1];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

}  // namespace

QString refusalText(const Refusal &refusal)
{
    if (!refusal.what)
        return {};
    QStringList arguments = refusal.arguments;
    // The cause's finished text goes last: after two arguments it fills %3.
    if (refusal.cause)
        arguments << refusalText(*refusal.cause);
    return withArguments(QCoreApplication::translate(refusal.what->context, refusal.what->text), arguments);
}

QString refusalKind(const Refusal &refusal)
{
    if (refusal.cause)
        return refusalKind(*refusal.cause);
    return refusal.what ? QString::fromLatin1(refusal.what->kind) : QString();
}
