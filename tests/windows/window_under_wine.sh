#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window of cardconsole.exe under Wine on an X server of its own (Xvfb):
# the designed title and size, Space on CONNECT (which has the focus) starts
# listening, and a card report from the Linux cardsim is answered.
#   window_under_wine.sh CARDCONSOLE_EXE WINE_PREFIX LINUX_CARDSIM [SCREENSHOT.png]
set -uo pipefail
exe=$1 prefix=$2 cardsim=$3 screenshot=${4:-}
passed=0 failed=0
check() { # NAME CONDITION-STATUS [DETAIL]
  if [ "$2" -eq 0 ]; then echo "ok     $1"; passed=$((passed + 1)); else echo "FAILED $1${3:+: $3}"; failed=$((failed + 1)); fi
}
# CONNECT takes the Port field's 8111: another program listening there
# (another test run) would take the report meant for this window.
port_taken() { grep -qiE '^ *[0-9]+: [0-9A-F]+:1FAF [0-9A-F]+:0000 0A' /proc/net/tcp; }
for _ in $(seq 1 60); do port_taken || break; sleep 1; done
if port_taken; then
  echo "FAILED port 8111, which CONNECT takes, is held by another program"
  echo "0 passed, 1 failed"
  exit 1
fi
export WINEDEBUG=-all WINEPREFIX=$prefix
# A Wine session begun without a display (the tests before this one) gives
# its later programs none: this one waits for it to end and begins its own.
timeout 30 /usr/lib/wine/wineserver -w
/usr/lib/wine/wine64 "$exe" >/dev/null 2>&1 &
console=$!
trap 'kill $console 2>/dev/null; wait $console 2>/dev/null' EXIT
window=
for _ in $(seq 1 120); do
  window=$(xdotool search --name '^Zelbrin-zeze' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.5
done
check "the window is shown" "$([ -n "$window" ]; echo $?)"
[ -n "$window" ] || { echo "$passed passed, $failed failed"; exit 1; }
sleep 1 # its first activation looks the own address up
title=$(xdotool getwindowname "$window")
check "the designed title, trailing space included" \
  "$([ "$title" = "Zelbrin-zeze Server Socket Operation Test2-Trevasco " ]; echo $?)" "'$title'"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
width=${geometry%x*} height=${geometry#*x}
# The designed area under the window's menu bar, one line of text high.
check "the designed 585 x 374 at start, under the menu bar" \
  "$([ "$width" = 585 ] && [ "$height" -gt 374 ] && [ "$height" -le 406 ]; echo $?)" "$geometry"
xdotool key --window "$window" space
answer=
for _ in $(seq 1 40); do
  answer=$("$cardsim" --port 8111 --timeout 2000 report 1234567890 2>/dev/null) && break
  [ -n "$answer" ] && break
  sleep 0.5
done
check "Space on CONNECT listens, and a card report is answered" \
  "$([ "$answer" = "reject 02 06 30 31 46 32 37 33" ]; echo $?)" "'$answer'"
[ -z "$screenshot" ] || { sleep 1; import -window "$window" "$screenshot"; }
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
