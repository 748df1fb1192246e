#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds, and runs every test:
#   scripts/test.sh             everything below, in this order
#   scripts/test.sh --unit      the test programs and the Python rig
#                               package's pytest tests, normal build (build/)
#   scripts/test.sh --lint      clang-format's check and clang-tidy over the
#                               sources (scripts/lint.sh)
#   scripts/test.sh --sanitize  the same under AddressSanitizer and
#                               UndefinedBehaviorSanitizer (build-asan/)
#   scripts/test.sh --soak      a 20 s soak of the sanitizer build
#   scripts/test.sh --fuzz      each fuzz target for 10 s (build-fuzz/)
#   scripts/test.sh --bench     the benchmarks at small sizes, so they keep
#                               working (build-bench/); no figure fails it
set -euo pipefail
cd "$(dirname "$0")/.."

# Each build tree is a preset of CMakePresets.json, named after its folder;
# the build-asan test preset holds the sanitizer options its tests run with.
run_tests() {
  cmake --preset "$1"
  cmake --build --preset "$1" --parallel
  ctest --preset "$1"
}

unit() { run_tests build; }
lint() { bash scripts/lint.sh; }
sanitize() { run_tests build-asan; }
soak() { bash tests/soak/run.sh 20 --sanitize; }
fuzz() { bash fuzz/run.sh 10; }
bench() { bash bench/run.sh --quick; }

bash scripts/setup.sh
case "${1:-}" in
  --unit) unit ;;
  --lint) lint ;;
  --sanitize) sanitize ;;
  --soak) soak ;;
  --fuzz) fuzz ;;
  --bench) bench ;;
  "") unit; lint; sanitize; fuzz; bench; soak ;;
  *) echo "usage: scripts/test.sh [--unit|--lint|--sanitize|--soak|--fuzz|--bench]" >&2; exit 2 ;;
esac
