#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds the console and cardsim (the README's
# walk-through uses both), and starts the console window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset build >/dev/null
cmake --build --preset build --parallel --target cardconsole cardsim
exec build/src/app/cardconsole "$@"
