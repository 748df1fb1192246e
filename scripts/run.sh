#!/usr/bin/env bash
# Installs what is needed, builds, and starts the console window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel --target cardconsole
exec build/src/console/cardconsole "$@"
