#!/usr/bin/env python3
"""Fails when an include in src/ points up a layer (docs/architecture.md).

Folders form layers, each one above the one before: platform < engine <
audio < game (the game's data and rules) < script (the interpreter core) <
world (walking) < battle < screens (menus, items, equipment, shops,
character screens) < browser < commands (the script commands) < session
(start-up, the main loop, the whole-program resets, the program). Inside
src/engine and src/world the files form layers of their own, checked
between files of that folder. A file may include its own layer or lower
ones; no two folders include each other. The state headers engine/engine.h and world/world.h
gather their subsystem's state; any file of their folder or above may
include them. The script core (interpreter, scriptfiles) includes nothing of
the game outside src/script.

KNOWN lists the upward includes that are still to be taken apart; the check
fails on any other one, and on an entry of KNOWN that is no longer there.

    tests/layers.py [ROOT]
"""
import pathlib
import re
import sys

FOLDERS = [["platform"], ["engine"], ["audio"], ["game"], ["script"], ["world"], ["battle"], ["screens"], ["browser"],
           ["commands"], ["session"]]
INSIDE = {
    "engine": [
        ["debuglog", "archive", "workfolder", "records"],
        ["video", "palette", "sprites", "tilemap", "text", "font", "pngfile", "webpng"],
        ["display", "input"],
        ["automation", "screenkit", "errors", "joystick"],
    ],
    "world": [
        ["world", "grid"],
        ["maps", "walkabouts"],
        ["heroes", "npcs", "vehicles", "triggers"],
        ["textbox", "timers", "tagdisplay"],
        ["savefile", "savegame"],
    ],
}
STATE = {"engine/engine", "world/world"}
CORE = {"script/interpreter", "script/scriptfiles"}

# Upward includes still to be taken apart: (file, included header).
KNOWN = {
    ("src/engine/input.cpp", "engine/errors"),      # the quick exit throws ProgramExit
    ("src/engine/input.cpp", "engine/joystick"),    # Ctrl+J opens the calibration screen
    ("src/engine/records.cpp", "engine/video"),     # the record buffer reads onto pages
    ("src/engine/video.cpp", "engine/display"),     # showing a page presents it
    ("src/engine/video.cpp", "engine/automation"),  # shots are taken as pages are shown
    ("src/engine/video.cpp", "engine/input"),       # opening the pages starts the keyboard sampler
    ("src/engine/palette.cpp", "engine/display"),   # palette changes go to the display
    ("src/world/grid.cpp", "world/maps"),           # maptileat, mapwidth
    ("src/world/world.cpp", "world/maps"),          # closefoemap
    ("src/world/maps.cpp", "world/heroes"),         # map entry places the caravan
    ("src/world/maps.cpp", "world/npcs"),
    ("src/world/maps.cpp", "world/vehicles"),
    ("src/world/maps.cpp", "world/triggers"),
    ("src/world/maps.cpp", "world/textbox"),
    ("src/world/npcs.cpp", "world/textbox"),        # activation shows the NPC's box
    ("src/world/vehicles.cpp", "world/textbox"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/([A-Za-z0-9_]+)\.h"', re.M)


def rank(folder, base):
    top = next((i for i, names in enumerate(FOLDERS) if folder in names), None)
    if top is None:
        return None
    inner = 0
    if folder in INSIDE:
        inner = next((i for i, names in enumerate(INSIDE[folder]) if base in names), len(INSIDE[folder]))
    return (top, inner)


def upward(folder, base, tfolder, tbase):
    if folder + "/" + base in CORE and tfolder not in ("script", "engine", "platform"):
        return True
    if tfolder + "/" + tbase in STATE and rank(folder, base)[0] >= rank(tfolder, tbase)[0]:
        return False
    mine, theirs = rank(folder, base), rank(tfolder, tbase)
    if theirs is None:
        return True
    if mine[0] != theirs[0]:
        return theirs[0] > mine[0]
    return folder == tfolder and theirs[1] > mine[1]


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found, bad = set(), []
    for path in sorted((root / "src").glob("*/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder, base = path.parent.name, path.stem
        rel = str(path.relative_to(root))
        if rank(folder, base) is None:
            bad.append("%s: its folder is in no layer (tests/layers.py, docs/architecture.md)" % rel)
            continue
        for tfolder, tbase in INCLUDE.findall(path.read_text(errors="replace")):
            if tfolder == folder and tbase == base:
                continue
            if not upward(folder, base, tfolder, tbase):
                continue
            if (rel, tfolder + "/" + tbase) in KNOWN:
                found.add((rel, tfolder + "/" + tbase))
            else:
                bad.append("%s includes %s/%s.h, a higher layer" % (rel, tfolder, tbase))
    for rel, target in sorted(KNOWN - found):
        bad.append("%s no longer includes %s.h: take it out of KNOWN in tests/layers.py" % (rel, target))
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
