// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Reads the Port or INDEX field as a signed 32-bit integer, by the rules
// operators of the original console are used to: leading spaces; then either
// an optional sign and decimal digits, or a hex prefix ($, x, X, 0x, 0X) and
// hex digits whose 32 bits are taken as signed ($FFFFFFFF is -1). Nothing may
// follow. Anything else throws "'<text>' is not a valid integer value".
int readIntegerField(const QString &text);

// The Port field: an integer by the rules above, and a port a listener can
// take (1 to 65535); otherwise throws with the reason.
int readPortField(const QString &text);
