#pragma once
// How a failed handler is shown to the operator.

#include <QString>

// The message as the box shows it: a full stop is added when the last
// character sorts after '.' ("... value" gains one, "... (3)" does not).
QString failureBoxText(const QString &message);

// The box title: the program file's name up to its first full stop, first
// letter capitalised, the rest in lower case ("Cardconsole").
QString applicationTitle(const QString &programFilePath);

// A modal box with an error icon and a single OK button. Its own event loop
// keeps socket events and timer ticks flowing while it is open.
void showFailureBox(const QString &message);
