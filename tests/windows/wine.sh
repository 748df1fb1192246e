#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# A Windows program under Wine in the tests' prefix: wine.sh PROGRAM.exe [ARGS...].
WINEDEBUG=-all WINEPREFIX="$CARDCONSOLE_WINE_PREFIX" exec /usr/lib/wine/wine64 "$@"
