# SPDX-License-Identifier: GPL-3.0-or-later
"""Which cardconsole program a rig starts."""

from __future__ import annotations

import os
import shutil
from pathlib import Path

from .errors import ConsoleStartError

# Where scripts/run.sh and scripts/test.sh build it, from the repository's folder.
BUILT_PROGRAM = Path("build") / "src" / "app" / "cardconsole"


def find_program(program: str | os.PathLike[str] | None = None) -> str:
    """The program given; else $CARDCONSOLE; else the build tree of the
    repository the rig runs in (this folder or one above it); else
    cardconsole on PATH."""
    if program is not None:
        return os.fspath(program)
    from_environment = os.environ.get("CARDCONSOLE")
    if from_environment:
        return from_environment
    here = Path.cwd()
    for folder in (here, *here.parents):
        built = folder / BUILT_PROGRAM
        if os.access(built, os.X_OK):
            return str(built)
    on_path = shutil.which("cardconsole")
    if on_path:
        return on_path
    raise ConsoleStartError(
        "no cardconsole program found: pass program=..., set CARDCONSOLE, build it (scripts/run.sh builds "
        f"{BUILT_PROGRAM}; looked in {here} and the folders above it) or install it on PATH",
        [],
        None,
        "",
    )
