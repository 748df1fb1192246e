#!/usr/bin/env bash
# Builds optimised and prints every benchmark figure, measured in this run:
# the codec, the console under 500 devices, and card-report turnaround from
# cardsim load against the headless console.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --parallel --target bench_codec bench_console cardconsole cardsim

build-bench/bench/bench_codec
echo
build-bench/bench/bench_console 2>/dev/null
echo

port=$((20000 + RANDOM % 10000))
build-bench/src/console/cardconsole --headless --port "$port" --approved-card 1234567890 >/dev/null 2>&1 &
console=$!
trap 'kill $console 2>/dev/null || true' EXIT
sleep 0.5
echo "card-report turnaround (the console answers, then pauses 200 ms as designed)"
echo "  one device, 20 reports in sequence:"
build-bench/tools/cardsim/cardsim --port "$port" load --devices 1 --reports 20 | sed 's/^/    /'
echo "  50 devices reporting together, 2 reports each:"
build-bench/tools/cardsim/cardsim --port "$port" --timeout 60000 load --devices 50 --reports 2 | sed 's/^/    /'
