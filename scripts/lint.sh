#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C++ file of the tree is formatted as .clang-format says,
# then runs clang-tidy with .clang-tidy over the sources in src/ and tools/,
# using the normal build's compile commands (build/); fails on any finding.
#   scripts/lint.sh [FILE ...]     only these sources
# To format what you changed: clang-format -i FILE...
#   scripts/lint.sh --windows      clang-tidy over the sources as Windows builds
#                                  them (*_windows.cpp, *_winsock.cpp and those
#                                  with Windows' own lines), with the
#                                  cross-build's compile commands (build-windows/,
#                                  scripts/build-windows.sh made them)
set -euo pipefail
cd "$(dirname "$0")/.."

# The Windows-only sources as clang would compile them for MinGW-w64: its
# target, and the cross compiler's C++ and system headers.
windows_lint() {
  # With the shared sources that have Windows' own lines.
  mapfile -t files < <({ git ls-files 'src/*.cpp' 'tools/*.cpp' | grep -E '_(windows|winsock)\.cpp$'
    git grep -l '_WIN32' -- 'src/*.cpp' 'tools/*.cpp'; } | sort -u)
  local mingw=/usr/lib/gcc/x86_64-w64-mingw32/12-posix/include/c++ failed=0
  for file in "${files[@]}"; do
    local found=0 findings
    findings=$(clang-tidy -p build-windows --quiet --extra-arg=--target=x86_64-w64-mingw32 \
      --extra-arg=-isystem"$mingw" --extra-arg=-isystem"$mingw"/x86_64-w64-mingw32 \
      --extra-arg=-isystem/usr/x86_64-w64-mingw32/include --extra-arg=-Wno-unknown-warning-option "$file" 2>&1) ||
      found=1
    grep -vE '^[0-9]+ warnings? generated\.$' <<<"$findings" || true
    failed=$((failed + found))
  done
  echo "clang-tidy: ${#files[@]} sources as Windows builds them, $failed with findings"
  [ "$failed" -eq 0 ]
}
if [ "${1:-}" = "--windows" ]; then
  windows_lint
  exit
fi

bash scripts/setup.sh
cmake --preset build >/dev/null
# The sources include what moc and uic generate, so the tree is built first.
cmake --build --preset build --parallel

formatted=("$@")
((${#formatted[@]})) || mapfile -t formatted < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${formatted[@]}"
echo "clang-format: ${#formatted[@]} files formatted as .clang-format says"

files=("$@")
# The Windows-only sources (*_windows.cpp, *_winsock.cpp) are not in the
# Linux build's compile commands: --windows checks them against the
# cross-build's (scripts/test.sh --windows does).
((${#files[@]})) || mapfile -t files < <(git ls-files 'src/*.cpp' 'tools/*.cpp' | grep -vE '_(windows|winsock)\.cpp$')
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# One log a source, shown in order once all are done, so parallel runs do
# not interleave their findings.
for i in "${!files[@]}"; do printf '%s\0%s\0' "${files[$i]}" "$logs/$i"; done |
  xargs -0 -n 2 -P "$(nproc)" sh -c 'clang-tidy -p build --quiet "$1" >"$2" 2>&1 || echo "$1" >"$2.failed"' sh
failed=0
for i in "${!files[@]}"; do
  grep -vE '^[0-9]+ warnings? generated\.$' "$logs/$i" || true
  [ ! -e "$logs/$i.failed" ] || failed=$((failed + 1))
done
echo "clang-tidy: ${#files[@]} sources, $failed with findings"
[ "$failed" -eq 0 ]
