#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the rig package (python/) as the README tells a rig author to:
# into a venv made from Debian's own Python, which sees Debian's setuptools
# and pytest, with no package index. The venv lives in the build tree, so
# nothing outside it is written.
#   tests/python_package.sh VENV SOURCE STAGE
set -euo pipefail
venv=$1 source=$2 stage=$(realpath -m "$3")  # a path, never taken for a package name

[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
# Built from a copy: setuptools writes build/ and *.egg-info beside what it builds.
rm -rf "$stage"
mkdir -p "$stage"
cp -r "$source/pyproject.toml" "$source/README.md" "$source/src" "$stage/"
PIP_DISABLE_PIP_VERSION_CHECK=1 "$venv/bin/pip" install --quiet --no-build-isolation --no-index --force-reinstall \
  --no-deps "$stage"
