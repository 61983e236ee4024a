#!/usr/bin/env python3
"""Fails when an object file of src/ needs a symbol from a higher layer.

tests/layers.py sees the includes; this sees what the objects call. For
each object file of src/<folder>/ in a build tree, every symbol it leaves
undefined must be defined by an object of the same folder or of a lower
layer, or by nothing of src/ at all (the C++ library, SDL, libpng and the
other outside libraries). The layers and the file layers inside src/engine
and src/world are the ones of tests/layers.py; the script core
(interpreter, scriptfiles) needs nothing outside src/script, src/engine and
src/platform. The state instances (`eng` in engine/engine.cpp, `world` in
world/world.cpp) may be used by any file of their folder or above, as
their headers may be included; the functions beside them (the resets, the
dumps) sit at the top of their folder.

A symbol that a lower object also defines (an inline function, a template
emitted where it is used) is never upward.

KNOWN lists the upward calls that are still to be taken apart, as (source,
the name of the symbol it needs, without parameters); the check fails on
any other one, and on an entry of KNOWN that is no longer there.

The objects are found through the build tree's compile_commands.json (the
-o of each entry; CMake writes it with the Makefile and Ninja generators),
and else by the paths CMake gives them
(CMakeFiles/<target>.dir/.../src/<folder>/<file>.cpp.o).

    tests/linklayers.py BUILD [ROOT] [--nm NM]
"""
import argparse
import json
import pathlib
import re
import shlex
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from layers import CORE, STATE, rank  # noqa: E402

# Upward calls still to be taken apart: (source, the name of the symbol it needs).
KNOWN = {
    ("src/engine/input.cpp", "joystickcalibration"),  # Ctrl+J opens the calibration screen
    ("src/engine/records.cpp", "pagepixels"),  # the record buffer reads onto pages
    # Showing a page presents it through the display, and takes the shots.
    ("src/engine/video.cpp", "opendisplay"),
    ("src/engine/video.cpp", "closedisplay"),
    ("src/engine/video.cpp", "presentpage"),
    ("src/engine/video.cpp", "applypalette"),
    ("src/engine/video.cpp", "automationbeforeshow"),
    ("src/engine/video.cpp", "automationaftershow"),
    # Opening the pages starts the keyboard sampler.
    ("src/engine/video.cpp", "startinputthread"),
    ("src/engine/video.cpp", "stopinputthread"),
    ("src/engine/palette.cpp", "presentpage"),  # palette changes go to the display
    ("src/engine/palette.cpp", "applypalette"),
    ("src/world/grid.cpp", "maptileat"),
    ("src/world/grid.cpp", "mapwidth"),
    ("src/world/grid.cpp", "mapheight"),
    ("src/world/world.cpp", "closefoemap"),
    # Map entry places the caravan, the NPCs and the vehicle, and runs the
    # entry script.
    ("src/world/maps.cpp", "fillcaravan"),
    ("src/world/maps.cpp", "refreshnpcvisibility"),
    ("src/world/maps.cpp", "forcedismount"),
    ("src/world/maps.cpp", "triggerscript"),
    ("src/world/npcs.cpp", "showtextbox"),  # activation shows the NPC's box
    ("src/world/vehicles.cpp", "showtextbox"),
}

# nm -P types: defined global (strong or weak) and undefined.
DEFINED = set("ABCDGRSTVWiu")
UNDEFINED = set("Uvw")
DATA = set("BCDGRSV")
SOURCE = re.compile(r"(?:^|/)src/([a-z]+)/([A-Za-z0-9_]+)\.cpp$")


def objectsfromcommands(build, root):
    """(source path relative to root, object path) from compile_commands.json."""
    path = build / "compile_commands.json"
    if not path.is_file():
        return None
    found = []
    for entry in json.loads(path.read_text()):
        source = pathlib.Path(entry["file"])
        try:
            rel = source.resolve().relative_to(root)
        except ValueError:
            continue
        if not SOURCE.search(str(rel)) or rel.parts[0] != "src":
            continue
        args = entry.get("arguments") or shlex.split(entry.get("command", ""))
        output = entry.get("output")
        if output is None and "-o" in args:
            output = args[args.index("-o") + 1]
        if output is None:
            continue
        found.append((str(rel), pathlib.Path(entry["directory"]) / output))
    return found


def objectsfromtree(build):
    """(source path relative to the root, object path) by CMake's object paths."""
    found = []
    for obj in sorted(build.glob("**/CMakeFiles/*.dir/**/src/*/*.o")):
        name = obj.as_posix()
        cut = name.rfind("/src/")
        source = name[cut + 1:-2]
        if SOURCE.search(source):
            found.append((source, obj))
    return found


def readsymbols(nm, objects):
    """{object: (defined {symbol: type}, undefined set)} from one nm run."""
    table = {str(obj): ({}, set()) for obj in objects}
    try:
        run = subprocess.run([nm, "-A", "-P"] + [str(o) for o in objects], capture_output=True, text=True)
    except OSError as error:
        sys.exit("%s: %s" % (nm, error))
    if run.returncode != 0:
        sys.exit("%s could not read the objects: %s" % (nm, run.stderr.strip()))
    out = run.stdout
    for line in out.splitlines():
        head, sep, rest = line.rpartition(": ")
        if not sep or head not in table:
            continue
        fields = rest.split()
        if len(fields) < 2:
            continue
        symbol, kind = fields[0], fields[1]
        defined, undefined = table[head]
        if kind in UNDEFINED:
            undefined.add(symbol)
        elif kind in DEFINED:
            defined[symbol] = kind
    return table


def demangle(symbols):
    symbols = sorted(symbols)
    if not symbols:
        return {}
    try:
        out = subprocess.run(["c++filt"], input="\n".join(symbols), check=True, capture_output=True,
                             text=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return {s: s for s in symbols}
    return dict(zip(symbols, out)) if len(out) == len(symbols) else {s: s for s in symbols}


def allowed(mine, theirs, kind):
    """May an object of source `mine` use a symbol of kind `kind` defined in `theirs`?"""
    (folder, base), (tfolder, tbase) = mine, theirs
    if folder + "/" + base in CORE and tfolder not in ("script", "engine", "platform"):
        return False
    me, them = rank(folder, base), rank(tfolder, tbase)
    if tfolder + "/" + tbase in STATE and kind in DATA and me[0] >= them[0]:
        return True
    if me[0] != them[0]:
        return them[0] < me[0]
    return them[1] <= me[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("root", type=pathlib.Path, nargs="?",
                        default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument("--nm", default="nm")
    args = parser.parse_args()
    build, root = args.build.resolve(), args.root.resolve()

    pairs = objectsfromcommands(build, root)
    if not pairs:
        pairs = objectsfromtree(build)
    sources = {}
    for source, obj in pairs:
        sources.setdefault(source, obj)
    missing = [s for s, o in sorted(sources.items()) if not o.is_file()]
    if not sources or missing:
        what = ", ".join(missing[:5]) if missing else "no object files of src/"
        print("%s: %s in this build tree; build it first" % (build, what))
        return 1

    bad = []
    names = {}
    for source in sources:
        match = SOURCE.search(source)
        names[source] = (match.group(1), match.group(2))
        if rank(*names[source]) is None:
            bad.append("%s: its folder is in no layer (tests/layers.py, docs/architecture.md)" % source)
    if bad:
        print("\n".join(bad))
        return 1

    table = readsymbols(args.nm, list(sources.values()))
    definers = {}
    for source, obj in sources.items():
        for symbol, kind in table[str(obj)][0].items():
            definers.setdefault(symbol, []).append((source, kind))

    problems = []
    for source, obj in sorted(sources.items()):
        for symbol in sorted(table[str(obj)][1]):
            where = definers.get(symbol)
            if not where:
                continue
            if any(allowed(names[source], names[t], kind) for t, kind in where):
                continue
            problems.append((source, symbol, sorted(t for t, _ in where)))

    readable = demangle({p[1] for p in problems})
    found = set()
    for source, symbol, targets in problems:
        key = (source, readable[symbol].split("(")[0])
        if key in KNOWN:
            found.add(key)
            continue
        folders = sorted({"src/" + names[t][0] for t in targets})
        if "/".join(names[source]) in CORE and all(rank(*names[t])[0] <= rank(*names[source])[0] for t in targets):
            why = "outside src/script, src/engine and src/platform, which the script core may not call"
        else:
            why = "a higher layer"
        bad.append("%s needs %s, defined in %s (%s), %s"
                   % (source, readable[symbol], ", ".join(targets), ", ".join(folders), why))
    for source, symbol in sorted(KNOWN - found):
        bad.append("%s no longer needs %s: take it out of KNOWN in tests/linklayers.py" % (source, symbol))
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
