#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CTest with the environment every test program gets. Given the
# sanitizer options the caller exported, they must reach the test whole,
# ahead of the leak check the tests add.
exported=${CARDCONSOLE_EXPORTED_ASAN_OPTIONS:-}
[ -n "$exported" ] || exit 0
case "$ASAN_OPTIONS" in
  "$exported":*detect_leaks=1) exit 0 ;;
esac
echo "exported ASAN_OPTIONS=$exported; the test saw ASAN_OPTIONS=${ASAN_OPTIONS-<unset>}" >&2
exit 1
