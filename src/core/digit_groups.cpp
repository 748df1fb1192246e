// SPDX-License-Identifier: GPL-3.0-or-later
#include "digit_groups.h"

#include <QLocale>

QString withDigitGroups(qint64 number)
{
    return QLocale(QLocale::English).toString(number);
}
