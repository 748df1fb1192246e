#!/usr/bin/env bash
# Takes docs/window.png: the console under Xvfb, listening, with two simulated
# devices that reported cards (one approved, one rejected).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset build >/dev/null
cmake --build --preset build --parallel --target cardconsole cardsim >/dev/null

port=$((20000 + RANDOM % 10000))
xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" bash -s "$port" <<'SCRIPT'
set -euo pipefail
port=$1
build/src/app/cardconsole &
console=$!
trap 'kill $console 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  window=$(xdotool search --name "Zelbrin-zeze" 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
sleep 0.5
# Click into a field (window-relative), select what it holds and type.
type_into() {
  xdotool mousemove --window "$window" "$1" "$2" click --repeat 3 1
  xdotool key --window "$window" ctrl+a
  xdotool type --window "$window" "$3"
}
type_into 205 14 "$port"              # Port
type_into 388 98 1234567890           # approved card number
xdotool mousemove --window "$window" 189 41 click 1   # CONNECT
sleep 0.5
build/tools/cardsim/cardsim --port "$port" --source-address 127.0.0.20 report 1234567890 >/dev/null || true
build/tools/cardsim/cardsim --port "$port" --source-address 127.0.0.21 --id 02 report 5555555555 >/dev/null || true
sleep 0.1
exec 3< <(build/tools/cardsim/cardsim --port "$port" --source-address 127.0.0.22 --id 03 listen </dev/null 2>/dev/null)
sleep 1.5                              # a refresh tick lists the connected device
import -window "$window" docs/window.png
SCRIPT
echo "wrote docs/window.png"
