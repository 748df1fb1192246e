#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's pictures of the console under Xvfb:
#   docs/window.png    listening, with two simulated devices that reported
#                      cards (one approved, one rejected);
#   docs/analyser.png  the same with Protocol View's times, ASCII and marks
#                      on, a frame with a wrong check value, and the find bar
#                      on a hex query;
#   docs/devices.png   the devices view with five readers, one answered
#                      300 ms late by a delay fault, and its charts;
#   docs/window-1280x800.png, docs/window-1920x1080.png  the same readers
#                      with the window filling a screen of that size: the
#                      devices view docked beside the logs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset build >/dev/null
cmake --build --preset build --parallel --target cardconsole cardsim >/dev/null

# The analyser's choices go in a settings folder of this script's own, not
# the user's.
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
mkdir -p "$settings/analyser/cardconsole"
cat >"$settings/analyser/cardconsole/cardconsole.conf" <<'CONF'
[logView]
Memo1\times=true
Memo1\ascii=true
Memo1\marks=true
CONF

# One picture: the console started under Xvfb, listening on a random port
# with an approved card, then what `mode` adds (plain, analyser, devices).
shoot() {
  local picture=$1 config=$2 mode=$3 screen=${4:-800x600}
  local port=$((20000 + RANDOM % 10000))
  [ "$mode" = devices ] && screen=1280x900
  XDG_CONFIG_HOME="$config" xvfb-run -a -s "-screen 0 ${screen}x24 -dpi 96" \
    bash -s "$port" "$picture" "$mode" <<'SCRIPT'
set -euo pipefail
port=$1 picture=$2 mode=$3
cardsim=build/tools/cardsim/cardsim
options=()
# The devices picture: the reader at 127.0.0.24 is answered 300 ms late.
[ "$mode" = devices ] && options=(--fault "delay 300 for 127.0.0.24")
build/src/app/cardconsole "${options[@]}" &
console=$!
trap 'kill $console 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  window=$(xdotool search --name "Zelbrin-zeze" 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
sleep 0.5
# The designed area starts under the menu bar: the window's height less
# the designed 374.
eval "$(xdotool getwindowgeometry --shell "$window")"
menu=$((HEIGHT - 374))
# Click into a field (designed-area-relative), select what it holds and type.
type_into() {
  xdotool mousemove --window "$window" "$1" $(($2 + menu)) click --repeat 3 1
  xdotool key --window "$window" ctrl+a
  xdotool type --window "$window" "$3"
}
type_into 205 14 "$port"              # Port
type_into 388 98 1234567890           # approved card number
xdotool mousemove --window "$window" 189 $((41 + menu)) click 1   # CONNECT
sleep 0.5

if [ "$mode" = devices ] || [ "$mode" = cockpit ]; then
  # Five readers report for a while, one now and then with a card that is
  # not the approved one; one stays connected.
  for round in $(seq 12); do
    readers=()
    for reader in 20 21 22 23 24; do
      card=1234567890
      [ "$reader" = 23 ] && [ $((round % 3)) = 0 ] && card=5555555555
      $cardsim --port "$port" --source-address 127.0.0.$reader --id "0${reader: -1}" report $card >/dev/null 2>&1 &
      readers+=($!)
    done
    wait "${readers[@]}" || true
    sleep 0.4
  done
  exec 3< <($cardsim --port "$port" --source-address 127.0.0.22 --id 02 listen </dev/null 2>/dev/null)
  sleep 1.2
  if [ "$mode" = cockpit ]; then
    # The whole screen: the devices view docks beside the logs.
    xdotool windowmove "$window" 0 0 windowsize "$window" 100% 100%
    sleep 1.5
    import -window root "$picture"
    exit 0
  fi
  xdotool mousemove --window "$window" 200 $((200 + menu)) click 1
  xdotool key ctrl+d
  # Its title in the language shown: Korean unless one was chosen.
  for _ in $(seq 50); do
    devices=$(xdotool search --name "^(장치 목록|Devices)$" 2>/dev/null | head -1) && [ -n "$devices" ] && break
    sleep 0.1
  done
  xdotool windowsize "$devices" 1100 700
  sleep 1.5
  import -window "$devices" "$picture"
  exit 0
fi

$cardsim --port "$port" --source-address 127.0.0.20 report 1234567890 >/dev/null || true
$cardsim --port "$port" --source-address 127.0.0.21 --id 02 report 5555555555 >/dev/null || true
sleep 0.1
if [ "$mode" = analyser ]; then
  # A report whose check value is wrong (60 where 61 belongs): marked red.
  printf 'hex 02 10 30 33 41 31 39 39 39 39 39 39 39 39 39 39 36 30\n' |
    timeout 1 $cardsim --port "$port" --source-address 127.0.0.23 --id 03 listen >/dev/null 2>&1 || true
fi
exec 3< <($cardsim --port "$port" --source-address 127.0.0.22 --id 03 listen </dev/null 2>/dev/null)
sleep 1.5                              # a refresh tick lists the connected device
if [ "$mode" = analyser ]; then
  xdotool mousemove --window "$window" 200 $((200 + menu)) click 1  # into Protocol View
  xdotool key --window "$window" ctrl+f
  sleep 0.3
  xdotool type --window "$window" "02 10"
  xdotool key --window "$window" Return
  xdotool key --window "$window" shift+F3   # back round to the last match
  sleep 0.3
  # A device reports while the view holds at the match: the marker counts it.
  $cardsim --port "$port" --source-address 127.0.0.24 --id 04 report 1234567890 >/dev/null || true
  sleep 0.5
fi
import -window "$window" "$picture"
SCRIPT
  echo "wrote $picture"
}

# scripts/screenshot.sh [window] [analyser] [devices] [cockpit]: those
# only; none: all.
pictures=("$@")
((${#pictures[@]})) || pictures=(window analyser devices cockpit)
for picture in "${pictures[@]}"; do
  case "$picture" in
    window) shoot docs/window.png "$settings/plain" plain ;;
    analyser) shoot docs/analyser.png "$settings/analyser" analyser ;;
    devices) shoot docs/devices.png "$settings/plain" devices ;;
    cockpit)
      shoot docs/window-1280x800.png "$settings/plain" cockpit 1280x800
      shoot docs/window-1920x1080.png "$settings/plain" cockpit 1920x1080
      ;;
    *) echo "usage: scripts/screenshot.sh [window] [analyser] [devices] [cockpit]" >&2; exit 2 ;;
  esac
done
