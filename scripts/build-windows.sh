#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the console for Windows x64 (MinGW-w64, a static Qt 6):
#   scripts/build-windows.sh             cardconsole.exe, cardsim.exe and
#                                        build-windows/cardconsole-VERSION-windows-x64.zip
#   scripts/build-windows.sh TARGET...   only those targets (scripts/test.sh --windows)
# Both programs are static: nothing needs installing beside them.
#
# The Qt for Windows comes from CARDCONSOLE_QT_WINDOWS: a Qt prefix (a folder
# with lib/cmake/Qt6), a folder holding one as qt6-mingw-w64-static/, or an
# archive of it (.tar.xz), unpacked into build-windows/qt/. Without it, the
# archive in shared/toolchains/ beside the clone (as CI has it; for a linked
# worktree, beside its main clone too), when there is one; else the prefix
# that scripts/build-qt-windows.sh builds and keeps in
# ${XDG_CACHE_HOME:-~/.cache}/cardconsole/ is used, built first when missing
# (about an hour on two cores).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --windows

# The Qt prefix to build against, found, unpacked or built.
qt_prefix() {
  local from="${CARDCONSOLE_QT_WINDOWS:-}" archive=shared/toolchains/qt6.4.2-mingw-w64-static.tar.xz
  local clone main_clone
  # A linked worktree (git worktree add) sits elsewhere than its clone: the
  # archive beside the main clone counts as beside this one.
  main_clone="$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)"
  main_clone="${main_clone%/.git}"
  for clone in "$PWD" ${main_clone:+"$main_clone"}; do
    [ -z "$from" ] && [ -f "$clone/../$archive" ] && from="$(realpath "$clone/../$archive")"
  done
  if [ -z "$from" ]; then
    bash scripts/build-qt-windows.sh >&2 || return 1
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/cardconsole/qt6.4.2-mingw-w64-static"
  elif [ -d "$from/lib/cmake/Qt6" ]; then
    echo "$from"
  elif [ -d "$from/qt6-mingw-w64-static/lib/cmake/Qt6" ]; then
    echo "$from/qt6-mingw-w64-static"
  elif [ -f "$from" ]; then
    # Unpacked once per archive: its size and time are the stamp.
    local into=build-windows/qt stamp
    stamp="$(stat -c '%s %Y' "$from") $(realpath "$from")"
    if [ "$(cat "$into/.unpacked-from" 2>/dev/null)" != "$stamp" ]; then
      rm -rf "$into" && mkdir -p "$into"
      tar -xJf "$from" -C "$into" || return 1
      echo "$stamp" >"$into/.unpacked-from"
    fi
    echo "$PWD/$into/qt6-mingw-w64-static"
  else
    echo "build-windows.sh: CARDCONSOLE_QT_WINDOWS=$from is neither a Qt prefix nor an archive of one" >&2
    return 1
  fi
}

CARDCONSOLE_QT_WINDOWS_PREFIX="$(qt_prefix)"
export CARDCONSOLE_QT_WINDOWS_PREFIX
cmake --preset build-windows >/dev/null
# Two cores on CI: one job a core, and the link of a static Qt program
# takes most of a gigabyte.
jobs="${CARDCONSOLE_WINDOWS_JOBS:-$(nproc)}"
if [ $# -gt 0 ]; then
  cmake --build --preset build-windows --parallel "$jobs" --target "$@"
else
  cmake --build --preset build-windows --parallel "$jobs" --target windows_zip
  ls -l build-windows/cardconsole-*-windows-x64.zip
fi
