#!/usr/bin/env python3
"""Writes src/script/commandids.h from the command-name table in
src/script/commandnames.cpp: one CMD_<NAME> per named command. A name that
the table holds twice gets its number appended the second time
(CMD_CARAVANOFF_118). tests/script/test_commandids.cpp checks the two agree.

    scripts/gencommandids.py          # rewrite the header
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "src/script/commandnames.cpp"
HEADER = ROOT / "src/script/commandids.h"


def entries():
    out = []
    for line in TABLE.read_text().splitlines():
        m = re.match(r'\s+(?:"([a-z0-9_]+)"|nullptr),\s*// (\d+)$', line)
        if m and m.group(1):
            out.append((int(m.group(2)), m.group(1)))
    return out


def header():
    lines = [
        "// Script command numbers by name, made from the command-name table in",
        "// commandnames.cpp by scripts/gencommandids.py (do not edit by hand; run",
        "// the script after changing the table).",
        "#pragma once",
        "",
        "enum CommandId : int {",
    ]
    seen = set()
    for number, name in entries():
        ident = "CMD_" + name.upper()
        if ident in seen:
            ident += "_%d" % number
        seen.add(ident)
        lines.append("  %s = %d," % (ident, number))
    lines.append("};")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    HEADER.write_text(header())
