#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# cardconsole.exe under Wine with the arguments given, standard streams
# passed through: the program a rig starts (CARDCONSOLE_EXE, CARDCONSOLE_WINE_PREFIX).
WINEDEBUG=-all WINEPREFIX="$CARDCONSOLE_WINE_PREFIX" exec /usr/lib/wine/wine64 "$CARDCONSOLE_EXE" "$@"
