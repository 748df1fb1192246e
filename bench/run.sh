#!/usr/bin/env bash
# Builds optimised and prints every benchmark figure, each measured against
# its baseline in this one run: the codec, find and filter over a large log
# in the log view, then the console on the wire (turnaround, a byte stream
# into the window, also with Protocol View recorded to a file and with the
# traffic captured to a pcap file, and into the headless console, ten
# thousand devices, start-up, pacing per device against the console's own
# pause, ten thousand devices reporting with the devices view open and what
# the device statistics cost). The last line is one JSON object. Fails when a device got two
# frames closer together than the pause.
#   bench/run.sh [--quick]     --quick: small sizes, to check they still run
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset build-bench >/dev/null
cmake --build --preset build-bench --parallel --target bench_codec bench_log_analysis bench_window_host baseline_server bench_wire cardconsole >/dev/null

build-bench/bench/bench_codec
echo
build-bench/bench/bench_log_analysis "$@"
echo
# The devices' own descriptors: ten thousand of them.
ulimit -n "$(ulimit -Hn)"
build-bench/bench/bench_wire --bin build-bench "$@"
