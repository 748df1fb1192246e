#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soaks the headless console: 300 misbehaving devices for SECONDS (default
# 120), then checks survival, answers, bytes, descriptors, memory and a
# prompt end on SIGTERM.
#   tests/soak/run.sh [SECONDS] [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-120}
build_dir=build  # also the name of its preset in CMakePresets.json
slack=5
if [ "${2:-}" = "--sanitize" ]; then
  build_dir=build-asan
  # Freed memory is held back in quarantine to catch late uses; keep it
  # small so growth means what it says.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  slack=16
fi
bash scripts/setup.sh
cmake --preset "$build_dir" >/dev/null
cmake --build --preset "$build_dir" --parallel --target cardconsole soak_driver
ulimit -n "$(ulimit -Hn)"
"$build_dir/tests/soak/soak_driver" --seconds "$seconds" --memory-slack-mb "$slack"
