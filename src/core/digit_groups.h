// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts in the messages of the recordings and of standard output: decimal
// with a comma between groups of three digits ("1,234,567"), the same
// whatever the user's locale.

#include <QString>

QString withDigitGroups(qint64 number);
