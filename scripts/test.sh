#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test:
#   scripts/test.sh             everything below, in this order
#   scripts/test.sh --unit      the test programs, normal build (build/)
#   scripts/test.sh --sanitize  the same under AddressSanitizer and
#                               UndefinedBehaviorSanitizer (build-asan/)
#   scripts/test.sh --soak      a 20 s soak of the sanitizer build
#   scripts/test.sh --fuzz      each fuzz target for 10 s (build-fuzz/)
#   scripts/test.sh --bench     the benchmarks at small sizes, so they keep
#                               working (build-bench/); no figure fails it
set -euo pipefail
cd "$(dirname "$0")/.."

sanitizer_environment() {
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

run_tests() {
  local build_dir=$1
  shift
  cmake -S . -B "$build_dir" -G Ninja "$@"
  cmake --build "$build_dir" --parallel
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure --parallel 2
}

unit() { run_tests build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARDCONSOLE_WERROR=ON; }
sanitize() {
  (sanitizer_environment
   run_tests build-asan -DCMAKE_BUILD_TYPE=Debug -DCARDCONSOLE_WERROR=ON -DCARDCONSOLE_SANITIZE=ON)
}
soak() { bash tests/soak/run.sh 20 --sanitize; }
fuzz() { bash fuzz/run.sh 10; }
bench() { bash bench/run.sh --quick; }

bash scripts/setup.sh
case "${1:-}" in
  --unit) unit ;;
  --sanitize) sanitize ;;
  --soak) soak ;;
  --fuzz) fuzz ;;
  --bench) bench ;;
  "") unit; sanitize; fuzz; bench; soak ;;
  *) echo "usage: scripts/test.sh [--unit|--sanitize|--soak|--fuzz|--bench]" >&2; exit 2 ;;
esac
