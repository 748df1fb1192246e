#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the build, the tests, the window and the
# screenshot need. Safe to run again: apt skips what is already there.
#   scripts/setup.sh            the Linux build, its tests and tools
#   scripts/setup.sh --windows  those, and the cross-build for Windows with
#                               its tests under Wine (scripts/build-windows.sh)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-tools-dev qt6-l10n-tools   # the translations: qt_add_translations, lupdate and lrelease
  qt6-translations-l10n      # Qt's own dialogs and buttons in the language shown
  wireshark-doc              # the Lua API reference the dissector is written against
  fonts-nanum                # Korean captions render instead of boxes
  fonts-liberation2          # Arial-metric stand-in for the window's MS Sans Serif
  xvfb xauth imagemagick xdotool   # windowed runs and screenshots without a desktop
  clang libclang-rt-14-dev   # fuzz targets (libFuzzer)
  clang-tidy                 # scripts/lint.sh
  dpkg-dev file              # CPack's .deb generator
  help2man                   # the manual pages, made from each program's --help
  lintian man-db             # the package test: Debian's package checker, the pages read as man reads them
  python3                    # the README's Python examples, run as tests
  python3-venv python3-setuptools python3-pytest   # the rig package in python/, installed into a venv in the build tree and tested
  python3-mypy               # its type annotations, checked
  libpcap-dev                # cardsim replay reads pcap files; the tests hold the console's writer to libpcap's
  tshark                     # the dissector's tests and test_capture run it (capinfos comes with it)
  python3-scapy              # the dissector and replay tests write their pcap files with scapy
)
if [ "${1:-}" = "--windows" ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix   # the cross compiler (its posix thread model: std::thread, std::mutex)
    wine64                       # runs the Windows programs and their tests (/usr/lib/wine/wine64)
    xz-utils                     # unpacks the Qt for Windows archive
    dpkg-dev                     # apt-get source qt6-base, for scripts/build-qt-windows.sh
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
