#!/usr/bin/env bash
# Builds optimised and prints every benchmark figure, each measured against
# its baseline in this one run: the codec, find and filter over a large log
# in the log view, then the console on the wire
# (turnaround, a byte stream into the window and into the headless console,
# ten thousand devices, start-up). The last line is one JSON object.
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
