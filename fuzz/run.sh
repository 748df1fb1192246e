#!/usr/bin/env bash
# Fuzzes the protocol code with libFuzzer for a while (default 60 s).
#   fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARDCONSOLE_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzz_device_bytes
work=$(mktemp -d)
cp fuzz/corpus/* "$work"/
build-fuzz/fuzz/fuzz_device_bytes -max_total_time="$seconds" -max_len=4096 "$work"
