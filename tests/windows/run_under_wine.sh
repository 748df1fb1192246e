#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows Qt Test program under Wine: run_under_wine.sh PREFIX PROGRAM [ARGS...].
# Its report goes to a file (under Wine a Qt Test report reaches no pipe),
# printed after, with what the program wrote elsewhere; its exit status is
# the program's.
set -uo pipefail
prefix=$1 program=$(realpath "$2")
shift 2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# A relative report path: Wine maps the current folder, not /tmp's name.
(cd "$folder" && WINEDEBUG=-all WINEPREFIX="$prefix" /usr/lib/wine/wine64 "$program" -o report.txt,txt "$@" \
  </dev/null >output.txt 2>&1)
status=$?
cat "$folder/report.txt" 2>/dev/null || echo "run_under_wine.sh: $program wrote no report"
[ "$status" -eq 0 ] || cat "$folder/output.txt"
exit $status
