// SPDX-License-Identifier: GPL-3.0-or-later
#include "field_text.h"

QString fieldText(std::string_view deviceBytes)
{
    const std::string_view held = deviceBytes.substr(0, deviceBytes.find('\0'));
    return QString::fromLatin1(held.data(), qsizetype(held.size()));
}

QString fieldText(const QString &text)
{
    return text.left(text.indexOf(QChar(u'\0')));
}
