#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds optimised and prints every benchmark figure, each measured against
# its baseline in this one run: the console on the wire (turnaround,
# ten thousand devices, start-up, a byte stream into the window, also with
# Protocol View recorded to a file and with the traffic captured to a pcap
# file, and into the headless console, pacing per device against the
# console's own pause, ten thousand devices reporting with the devices view
# open and what the device statistics cost, ten thousand devices reporting
# five times a second (headless and in the window, the generator measured
# against the minimal server first), and what the devices measure
# beside what the console says of them), the codec, then find and
# filter over a large log in the log view. The last line is one JSON object
# of every wire figure. Fails when a device got two frames closer together
# than the pause.
#   bench/run.sh [--quick]     --quick: small sizes, to check they still run
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset build-bench >/dev/null
cmake --build --preset build-bench --parallel --target bench_codec bench_log_analysis bench_window_host baseline_server bench_wire cardconsole cardsim >/dev/null

# The devices' own descriptors: ten thousand of them.
ulimit -n "$(ulimit -Hn)"
# Each wire part in a process of its own, with a pause between for the
# system to settle, the ones that measure a delay (b1, b3, b4) before the
# ones that stream hundreds of megabytes or flood the console, and the large
# logs of bench_log_analysis last: run in one process after those, b1's p99
# and b3's read cost came out worse than the same parts run alone.
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
status=0
for part in b1 b3 b4 b2 b2r b2c b2h b5 b6 b7; do
  build-bench/bench/bench_wire --bin build-bench --only "$part" "$@" | tee -a "$figures" || status=1
  sync
  sleep 2
done
# What the devices live through beside what the console says of them:
# answer latency from arrival under the designed pause, reconnects after a
# reset, and the statistics over a hundred thousand addresses.
python3 bench/device_figures.py --bin build-bench "$@" | tee -a "$figures" || status=1
echo
build-bench/bench/bench_codec
echo
build-bench/bench/bench_log_analysis "$@"
echo
# One JSON object of every part's figures (each part prints its own last).
python3 - "$figures" <<'PY'
import json, sys
merged = {}
for line in open(sys.argv[1]):
    line = line.strip()
    if line.startswith('{') and line.endswith('}'):
        merged.update(json.loads(line))
print(json.dumps(merged))
PY
exit "$status"
