// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts a failure is shown with, in a box or on standard error.

#include <QString>

// The message as the box shows it: a full stop is added when the last
// character sorts after '.' ("... value" gains one, "... (3)" does not).
QString failureBoxText(const QString &message);

// The box title: the program file's name up to its first full stop, its
// first letter as it stands and every later letter in lower case
// ("cardconsole").
QString applicationTitle(const QString &programFilePath);

// The line under a box's message once further failures came while it was
// open ("2 more failures came while this box was open; the newest is shown.").
QString laterFailuresText(int laterFailures);
