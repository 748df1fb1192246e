#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the .deb from this build tree and checks it as Debian takes a
# package: lintian finds no error and no warning in anything it holds, the
# manual pages are there and read with their hand-written sections, the
# programs are stripped, the copyright and changelog are there, and the
# maintainer named when configuring is the one in the package and in the
# changelog.
#   package_lintian.sh BUILD_DIR SOURCE_DIR CMAKE_GENERATOR
set -euo pipefail
build_dir=$1
source_dir=$2
generator=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cd "$build_dir"

cpack -G DEB -B "$work" >/dev/null
deb=$(ls "$work"/*.deb)
echo "package: $(basename "$deb")"

# Every tag is shown, informational ones too; an error or a warning fails,
# by lintian's own verdict and by its output read here.
status=0
lintian --display-info --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || status=$?
cat "$work/lintian"
((status == 0)) || fail "lintian ended with status $status"
if grep -E '^[EW]: ' "$work/lintian" >/dev/null; then fail "lintian reported errors or warnings"; fi

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
root=$work/root

for program in cardconsole cardsim; do
  [[ -x $root/usr/bin/$program ]] || fail "missing from the package: usr/bin/$program"
  description=$(file -b "$root/usr/bin/$program")
  echo "$program: $description"
  [[ $description == *", stripped"* ]] || fail "usr/bin/$program is not stripped"
done

# A page as a reader gets it: plain text, one line a paragraph where it fits.
render() {
  LC_ALL=C MANWIDTH=250 man --warnings --no-hyphenation --no-justification -l "$1" 2>"$work/man-warnings" | col -b
  [[ ! -s $work/man-warnings ]] || { cat "$work/man-warnings"; fail "$1: the formatter warned"; }
}
expect() {  # expect PAGE_TEXT_FILE TEXT...
  local page=$1
  shift
  for text in "$@"; do
    grep -qF -- "$text" "$page" || fail "$(basename "$page"): no line with '$text'"
  done
}
for program in cardconsole cardsim; do
  page=$root/usr/share/man/man1/$program.1.gz
  [[ -f $page ]] || fail "missing from the package: usr/share/man/man1/$program.1.gz"
  render "$page" >"$work/$program.txt"
done
# The name line, a line of --help, and the hand-written sections.
expect "$work/cardconsole.txt" \
  "cardconsole - test console for networked card-reader devices" \
  "--approved-card <TEXT>" \
  "HEADLESS COMMANDS" "poll INDEX ID, ok INDEX ID, error INDEX ID" "sendhex INDEX HEX" \
  "frame INDEX ID COMMAND [DATA]" "approved [CARD]" "auto on|off" \
  "EXIT STATUS" "fewer than 16 descriptors" \
  "FILES" "~/.config/cardconsole/cardconsole.conf" "The headless console records the devices' traffic" "mode 0600" "cardsim(1)"
expect "$work/cardsim.txt" \
  "cardsim - card-reader device simulator for cardconsole" \
  "--answer-poll HEX" \
  "cardsim [options] report CARD" "LISTEN" "hex 02 10 ..." \
  "EXIT STATUS" "report: the card was rejected" "REPLAY" "cannot replay whole" \
  "FILES" "replay reads the capture FILE" "EXAMPLES" "cardconsole(1)"

# Every command of the headless command table, found by a plain scan of its
# source, has its entry in the page's section, so a new command needs one.
words=$(grep -oE '^ *\{QLatin1StringView\("[a-z]+"\)' "$source_dir/src/session/operator_command.cpp" |
        grep -oE '"[a-z]+"' | tr -d '"')
(($(wc -w <<<"$words") >= 13)) || fail "the headless command table was not found: $words"
sed -n '/^HEADLESS COMMANDS$/,/^EXIT STATUS$/p' "$work/cardconsole.txt" >"$work/commands-section"
for word in $words; do
  grep -qE "(^ +|, )$word( |,|$)" "$work/commands-section" || fail "the manual page has no entry for the command '$word'"
done

# man finds the pages by name in a tree cmake --install made.
cmake --install . --prefix "$work/installed" >/dev/null
for program in cardconsole cardsim; do
  found=$(LC_ALL=C MANPATH=$work/installed/share/man man -w "$program") || fail "man $program finds no page"
  [[ $found == "$work/installed/share/man/man1/$program.1.gz" ]] || fail "man $program finds $found"
done

# The copyright in the machine-readable format, covering every file.
copyright=$root/usr/share/doc/cardconsole/copyright
[[ -f $copyright ]] || fail "missing from the package: usr/share/doc/cardconsole/copyright"
[[ $(head -n1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "the copyright file is not in the machine-readable format"
grep -qx "Files: \*" "$copyright" || fail "the copyright file does not cover every file"
# GPL-3.0-or-later: named as DEP-5 names it, with its stand-alone paragraph
# pointing at Debian's copy of the text, which is LICENSE word for word.
[[ $(grep -c "^License: GPL-3+$" "$copyright") == 2 ]] || fail "the copyright file does not license every file GPL-3+"
grep -qF '"/usr/share/common-licenses/GPL-3"' "$copyright" || fail "the copyright file does not point at the licence's text"
cmp -s "$source_dir/LICENSE" /usr/share/common-licenses/GPL-3 || fail "LICENSE is not the text of the GPL, version 3"

# The changelog names the package's version and its maintainer.
changelog=$root/usr/share/doc/cardconsole/changelog.gz
[[ -f $changelog ]] || fail "missing from the package: usr/share/doc/cardconsole/changelog.gz"
version=$(dpkg-deb -f "$deb" Version)
maintainer=$(dpkg-deb -f "$deb" Maintainer)
echo "version: $version; maintainer: $maintainer"
[[ $version == 1.0.0 ]] || fail "version $version, not 1.0.0"
[[ $maintainer == "Card console developers <cardconsole@example.org>" ]] ||
  fail "maintainer '$maintainer', not the default"
# Each line of the long description starts with one space: a second one
# would make apt show it as preformatted text.
expected_description="Test console for networked card-reader devices
 Plays the TCP server for card-reader devices: shows their traffic in hex,
 sends commands by list position and answers card reports. Includes the
 cardsim device simulator."
[[ $(dpkg-deb -f "$deb" Description) == "$expected_description" ]] ||
  fail "the description reads: $(dpkg-deb -f "$deb" Description)"
zcat "$changelog" >"$work/changelog"
[[ $(head -n1 "$work/changelog") == "cardconsole ($version) unstable; urgency=medium" ]] ||
  fail "the changelog's first line: $(head -n1 "$work/changelog")"
grep -q "^ -- $maintainer  " "$work/changelog" || fail "the changelog is not signed by $maintainer"

# Another maintainer, named when configuring, reaches both places.
other="Test Maintainer <test@cardconsole.example.net>"
cmake -S "$source_dir" -B "$work/other" -G "$generator" "-DCARDCONSOLE_MAINTAINER=$other" >/dev/null
grep -qF "set(CPACK_PACKAGE_CONTACT \"$other\")" "$work/other/CPackConfig.cmake" ||
  fail "the package's maintainer is not the one configured"
grep -q "^ -- $other  " "$work/other/doc/changelog.Debian" || fail "the changelog is not signed by the one configured"
echo "lintian clean; manual pages, copyright (GPL-3+) and changelog in place; programs stripped"
