#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs this build tree into a staging folder and checks that the
# dissector lands in the folder tshark names for global Lua plugins, and
# that tshark loads it from a plugin folder on its own (no -X lua_script).
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /usr >/dev/null
global=$(tshark -G folders 2>/dev/null | sed -n 's/^Global Lua Plugins:[[:space:]]*//p')
echo "global Lua plugins: $global"
installed="$work/stage$global/cardreader.lua"
[ -f "$installed" ] || { echo "not installed there; the staging tree holds:"; find "$work/stage" -name '*.lua'; exit 1; }

# The personal Lua plugin folder follows HOME; Wireshark loads it the way it
# loads the global one.
export HOME="$work/home"
personal=$(tshark -G folders 2>/dev/null | sed -n 's/^Personal Lua Plugins:[[:space:]]*//p')
mkdir -p "$personal"
cp "$installed" "$personal/"
tshark -G protocols 2>/dev/null | grep -qx $'Card reader protocol\tCARDREADER\tcardreader' \
  || { echo "tshark did not load $personal/cardreader.lua"; exit 1; }
echo "loaded from $personal"
