# SPDX-License-Identifier: GPL-3.0-or-later
"""The hand-written parts of a manual page (packaging/man/NAME.h2m) as plain
text, for `--help` on Windows, which has no man: a C++ header that defines
`manualText`.

    python3 manual_text.py PAGE.h2m HEADER.h
"""

import re
import sys


def plain(text):
    text = re.sub(r"\\f[BIRP]", "", text)
    return text.replace(r"\(dq", '"').replace(r"\-", "-").replace(r"\e", "\\")


def macro_words(arguments):
    # .B, .I, .BI, .BR: the words, quoted ones whole, run together as man shows them.
    words = re.findall(r'"([^"]*)"|(\S+)', arguments)
    return "".join(quoted or bare for quoted, bare in words)


def for_windows(source):
    """The page's lines as Windows has them: roff comments mark what differs.
    Lines between `.\\" not on windows` and `.\\" end` are left out, and
    `.\\" windows: TEXT` gives TEXT in their place; man shows neither."""
    lines, skipping = [], False
    for line in source.splitlines():
        if line == '.\\" not on windows':
            skipping = True
        elif line == '.\\" end':
            skipping = False
        elif line.startswith('.\\" windows: '):
            lines.append(line[len('.\\" windows: '):])
        elif not skipping and not line.startswith('.\\"'):
            lines.append(line)
    assert not skipping, "a '.\\\" not on windows' without its '.\\\" end'"
    return lines


def convert(source):
    out, term_next, indent = [], False, ""
    for line in for_windows(source):
        heading = re.fullmatch(r"\[[<>=]?([^\]]+)\]", line)
        if heading:
            out += ["", heading.group(1).upper()]
            indent = "    "
            continue
        if line.startswith(".PP"):
            out.append("")
            indent = "    "
            continue
        if line.startswith(".TP"):
            out.append("")
            term_next = True
            continue
        if line.startswith(".br"):
            continue
        macro = re.match(r"\.(B|I|BI|BR|IR)\s+(.*)", line)
        text = plain(macro_words(macro.group(2)) if macro else line)
        if term_next:
            out.append("    " + text)
            term_next, indent = False, "        "
        else:
            out.append(indent + text)
    # The NAME section is the program's first line of --help already.
    text = "\n".join(line.rstrip() for line in out).strip("\n")
    text = re.sub(r"^NAME\n.*?\n\n", "", text, flags=re.S)
    return text + "\n"


page, header = sys.argv[1], sys.argv[2]
with open(page, encoding="utf-8") as file:
    text = convert(file.read())
assert ')manual"' not in text
with open(header, "w", encoding="utf-8") as file:
    file.write("// Made from " + page.rsplit("/", 1)[-1] + " by packaging/windows/manual_text.py.\n#pragma once\n")
    file.write('inline constexpr char manualText[] = R"manual(\n' + text + ')manual";\n')
