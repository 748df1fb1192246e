#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/wireshark.png: Wireshark under Xvfb with the dissector, on a
# capture written by tests/support/make_capture.py (a report approved, a
# report split over two segments with a wrong check value, two frames in one
# segment, line noise), the split report selected and unfolded.
# Wireshark itself (two dozen packages) is installed here, not by setup.sh:
# only this picture needs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if ! command -v wireshark >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends wireshark
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 tests/support/make_capture.py "$work/session.pcap" <<'DESCRIPTION'
conn a 10.0.0.2:40001 10.0.0.1:8111
0.0 open a
0.1 dev a 02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30
0.3 con a 02 06 30 31 46 31 37 30
0.5 dev a 02 10 30 31 41 31 39 39 39 39
0.6 dev a 39 39 39 39 39 39 36 30
0.7 con a 02 06 30 31 46 32 37 33 02 05 30 31 52 35 36
0.8 dev a FF FE 02 05 30 31 52 35 37
1.0 fin a
DESCRIPTION

# Wireshark's own settings in the scratch folder, not the user's.
HOME="$work/home" xvfb-run -a -s "-screen 0 1280x860x24 -dpi 96" bash -s "$work/session.pcap" "$PWD" <<'SCRIPT'
set -euo pipefail
capture=$1 tree=$2
wireshark -X "lua_script:$tree/packaging/wireshark/cardreader.lua" -r "$capture" -g 7 >/dev/null 2>&1 &
shark=$!
trap 'kill $shark 2>/dev/null || true' EXIT
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name "session.pcap" 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
xdotool windowsize "$window" 1280 860 windowmove "$window" 0 0
sleep 2
xdotool mousemove 180 549 click 1     # the card reader frame in the details
xdotool key shift+Right               # unfolded with its subtrees
sleep 1
import -window root "$tree/docs/wireshark.png"
SCRIPT
echo "wrote docs/wireshark.png"
