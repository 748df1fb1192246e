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
#   scripts/test.sh --tsan      the tests of the writer threads (standard
#                               output, Record to File, Record Capture, the
#                               ends) under ThreadSanitizer (build-tsan/)
#   scripts/test.sh --soak      a 20 s soak of the sanitizer build
#   scripts/test.sh --fuzz      each fuzz target for 10 s (build-fuzz/)
#   scripts/test.sh --bench     the benchmarks at small sizes, so they keep
#                               working (build-bench/); no figure fails it
#   scripts/test.sh --windows   the Windows build (build-windows/, through
#                               scripts/build-windows.sh) and its tests under
#                               Wine, driven from Linux by the normal build's
#                               cardsim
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
# The build preset builds only the tests the test preset runs, and what they
# start. A report in any process (a console a test starts included) lands in
# a file, so it fails the stage whether or not that test looked at how the
# program ended.
tsan() {
  local reports=build-tsan/tsan-reports status=0
  cmake --preset build-tsan
  cmake --build --preset build-tsan --parallel
  rm -rf "$reports" && mkdir -p "$reports"
  # GCC 12's ThreadSanitizer cannot place its shadow memory beside more than
  # 28 bits of address randomisation; without randomisation it always can.
  local fixed=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then fixed=(setarch "$(uname -m)" -R); fi
  "${fixed[@]}" ctest --preset build-tsan || status=$?
  if compgen -G "$reports/*" >/dev/null; then
    cat "$reports"/*
    echo "scripts/test.sh: ThreadSanitizer reported the races above" >&2
    return 1
  fi
  return "$status"
}
soak() { bash tests/soak/run.sh 20 --sanitize; }
fuzz() { bash fuzz/run.sh 10; }
bench() { bash bench/run.sh --quick; }
# Only what its tests need is built: the test programs, the two programs and
# their zip; the Linux cardsim that drives them comes from build/.
windows() {
  bash scripts/setup.sh --windows
  if [ ! -x /usr/lib/wine/wine64 ]; then
    echo "windows: SKIPPED: Wine is not installed (/usr/lib/wine/wine64), so no Windows program can run here"
    return 0
  fi
  [ -f build/build.ninja ] || cmake --preset build
  cmake --build --preset build --target cardsim
  bash scripts/build-windows.sh windows_tests windows_zip
  ctest --preset build-windows
  bash scripts/lint.sh --windows
}

bash scripts/setup.sh
case "${1:-}" in
  --unit) unit ;;
  --lint) lint ;;
  --sanitize) sanitize ;;
  --tsan) tsan ;;
  --soak) soak ;;
  --fuzz) fuzz ;;
  --bench) bench ;;
  --windows) windows ;;
  "") unit; lint; sanitize; tsan; fuzz; bench; soak; windows ;;
  *) echo "usage: scripts/test.sh [--unit|--lint|--sanitize|--tsan|--soak|--fuzz|--bench|--windows]" >&2; exit 2 ;;
esac
