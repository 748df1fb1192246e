#pragma once
// How a failed handler is shown to the operator.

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

// A modal box with an error icon and a single OK button. Its own event loop
// keeps socket events and timer ticks flowing while it is open. A failure
// while a box is open does not open another one inside it (thousands would
// nest until the stack overflows): the open box shows the newest message and
// counts the rest.
void showFailureBox(const QString &message);
