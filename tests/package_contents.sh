#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb from this build tree and checks what it holds.
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build_dir"
cpack -G DEB -B "$work" >/dev/null
deb=$(ls "$work"/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $NF}' | tee "$work/files"
for expected in ./usr/bin/cardconsole ./usr/bin/cardsim \
    ./usr/share/applications/cardconsole.desktop \
    ./usr/share/icons/hicolor/scalable/apps/cardconsole.svg \
    ./usr/lib/x86_64-linux-gnu/wireshark/plugins/cardreader.lua; do
  grep -qx "$expected" "$work/files" || { echo "missing from the package: $expected"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for dependency in libqt6widgets6 fonts-nanum libpcap0.8; do
  grep -q "$dependency" <<<"$depends" || { echo "not a dependency: $dependency"; exit 1; }
done
