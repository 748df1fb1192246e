#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes every target with libFuzzer for a while each (default 60 s).
#   fuzz/run.sh [seconds] [target ...]
# A crash stops the run and leaves the input as crash-* in the current
# folder: add it to fuzz/corpus/<target>/ so the replay test keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(fuzz_device_bytes fuzz_integer_field fuzz_console_options fuzz_cardsim_input fuzz_operator_command)
cmake --preset build-fuzz >/dev/null
cmake --build --preset build-fuzz --target "${targets[@]}"
for target in "${targets[@]}"; do
  work=$(mktemp -d)
  cp fuzz/corpus/"$target"/* "$work"/
  status=0
  ASAN_OPTIONS=detect_leaks=0 build-fuzz/fuzz/"$target" -max_total_time="$seconds" -max_len=4096 \
    -print_final_stats=1 "$work" >"$work.log" 2>&1 || status=$?
  runs=$(grep -oE '^stat::number_of_executed_units: *[0-9]+' "$work.log" | grep -oE '[0-9]+$' || echo "?")
  if [ "$status" -ne 0 ]; then
    echo "$target: FINDING after $runs inputs"
    grep -E '^(==[0-9]+==|SUMMARY|artifact_prefix|Test unit written)' "$work.log" || tail -20 "$work.log"
    exit 1
  fi
  echo "$target: $runs inputs in ${seconds} s, no finding"
  rm -rf "$work" "$work.log"
done
