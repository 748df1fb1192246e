// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a failed handler is shown to the operator in the window.

#include <QString>

// A modal box with an error icon and a single OK button. Its own event loop
// keeps socket events and timer ticks flowing while it is open. A failure
// while a box is open does not open another one inside it (thousands would
// nest until the stack overflows): the open box shows the newest message and
// counts the rest.
void showFailureBox(const QString &message);
