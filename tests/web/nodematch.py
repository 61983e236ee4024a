#!/usr/bin/env python3
"""The player built for node against the native player: the demo played
headless with the same seed and scripted input gives the same shots, state
dump, MIDI log, sound log and save file, byte for byte.

The demo is played from the same path by both, one after the other, so that
the paths they report agree; only the name of the private folder each run
unpacks the game into differs (it is random) and is put back to one name.

usage: nodematch.py NATIVE NODEJS DEMO.rpg WORKDIR
"""
import os
import re
import shutil
import subprocess
import sys

CASES = [
    # The opening, a step west, the menu opened and left, a save with F2.
    ("opening-menu-save", 7,
     "1500 enter\n3500 space\n6000 left down\n6600 left up\n7000 esc\n7600 down\n"
     "7800 enter\n9000 esc\n9500 esc\n10000 f2\n10500 enter\n",
     14000, [1000, 8000, 13000]),
    # Night falls and the countdown runs while the hero wanders about.
    ("night-walk", 11,
     "1500 enter\n3500 space\n9000 down down\n9800 down up\n10000 right down\n"
     "11500 right up\n12000 up down\n12400 up up\n",
     20000, [12500, 19900]),
]

OUTPUTS = ["state.json", "midi.log", "sound.log", "demo.sav"]
PRIVATE = re.compile(rb"/veltamor-[A-Za-z0-9]{6}/")


def run(player, workdir, demo, seed, script, runfor, shots):
    play = os.path.join(workdir, "play")
    shutil.rmtree(play, ignore_errors=True)
    os.makedirs(play)
    shutil.copyfile(demo, os.path.join(play, "demo.rpg"))
    with open(os.path.join(play, "input.txt"), "w") as f:
        f.write(script)
    args = player + ["--headless", "--seed", str(seed), "--input", "input.txt",
                     "--run-for", str(runfor), "--dump-state", "state.json",
                     "--midi-log", "midi.log", "--sound-log", "sound.log"]
    for ms in shots:
        args += ["--shot", "%d:shot%d.bmp" % (ms, ms)]
    args.append(os.path.join(play, "demo.rpg"))
    done = subprocess.run(args, cwd=play, capture_output=True, timeout=240)
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (args[0], done.returncode, done.stderr.decode(errors="replace")))
    got = {}
    for name in OUTPUTS + ["shot%d.bmp" % ms for ms in shots]:
        path = os.path.join(play, name)
        got[name] = open(path, "rb").read() if os.path.exists(path) else None
    return got


def main():
    native, nodejs, demo, workdir = (os.path.abspath(a) for a in sys.argv[1:5])
    os.makedirs(workdir, exist_ok=True)
    node = ["node", "--no-experimental-fetch", nodejs]
    failed = 0
    for name, seed, script, runfor, shots in CASES:
        a = run([native], workdir, demo, seed, script, runfor, shots)
        b = run(node, workdir, demo, seed, script, runfor, shots)
        for output in a:
            x, y = a[output], b[output]
            if x is None and output != "demo.sav":
                print("%s: the native player wrote no %s" % (name, output))
                failed += 1
            elif x is not None and PRIVATE.sub(b"/veltamor-XXXXXX/", x) != PRIVATE.sub(b"/veltamor-XXXXXX/", y or b""):
                print("%s: %s differs between the native and the node build" % (name, output))
                failed += 1
        if a["demo.sav"] is None and name == "opening-menu-save":
            print("%s: no save was made" % name)
            failed += 1
    print("%d passed, %d failed" % (len(CASES) - min(failed, len(CASES)), min(failed, len(CASES))))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
