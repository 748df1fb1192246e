#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the static Qt 6.4.2 for Windows (x86_64-w64-mingw32) that
# scripts/build-windows.sh builds against, from Debian 12's own qt6-base
# source, into ${XDG_CACHE_HOME:-~/.cache}/cardconsole/qt6.4.2-mingw-w64-static
# (outside the tree, kept for every later build). Does nothing when it is
# there. About an hour on two cores (1,320 build steps); 2 GB of disk while
# it builds, 150 MB kept.
#
# Core, Gui, Widgets, Test, Network, OpenGL and the Windows platform plugin,
# static and release; no SQL, D-Bus, print support, XML, OpenSSL or tablet
# events (Debian's source lacks the Wacom header). Host tools (moc, rcc,
# uic) are Debian's own Qt 6.4.2's.
set -euo pipefail

cache="${XDG_CACHE_HOME:-$HOME/.cache}/cardconsole"
prefix="$cache/qt6.4.2-mingw-w64-static"
[ -f "$prefix/lib/cmake/Qt6/qt.toolchain.cmake" ] && exit 0

bash "$(dirname "$0")/setup.sh" --windows
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
# apt-get source needs the archive's source lists beside its binary ones.
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/cardconsole-sources.list >/dev/null
  fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $SUDO tee /etc/apt/sources.list.d/cardconsole-sources.sources >/dev/null
  fi
  $SUDO apt-get update -qq
fi

work="$cache/qt-build"
mkdir -p "$work"
cd "$work"
[ -d qtbase-everywhere-src-6.4.2 ] || apt-get source qt6-base=6.4.2+dfsg-10 || apt-get source qt6-base
source_dir=$(find . -maxdepth 1 -type d -name 'qt6-base-*' -o -maxdepth 1 -type d -name 'qtbase-everywhere-src-*' | head -1)

cat >mingw-w64.cmake <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

cmake -G Ninja -S "$source_dir" -B build \
  -DCMAKE_TOOLCHAIN_FILE="$work/mingw-w64.cmake" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_testlib=ON -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
  -DFEATURE_openssl=OFF -DFEATURE_tabletevent=OFF
cmake --build build --parallel "$(nproc)"
cmake --install build

# The prefix carries its toolchain, wherever it is moved: Qt's toolchain
# file loads the one at the prefix's top instead of the path it was built with.
cp mingw-w64.cmake "$prefix/mingw-w64.cmake"
sed -i 's|^set(__qt_initially_configured_toolchain_file .*)|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64.cmake")|' \
  "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
rm -rf "$work"
echo "Qt for Windows built into $prefix"
