#!/usr/bin/env python3
"""Whole-program hostile-game soak.

Mutates the lumps of a game (byte flips, truncations, size-field edits,
dropped, duplicated and swapped lumps, extreme record words), plays each
mutant headless with the sanitizer build and seeded random keys for a
bounded time, and sorts the runs into: clean, fatal (a fatal screen was
shown), sanitizer (an ASan/UBSan report), signal (killed by a signal),
hang (did not end in time; killed), and other (an unexpected exit code).
Mutants of every class but clean and fatal are kept in OUT/failures/ with
the keys, the command line and what the run printed.

    fuzz/soak.py --player build-asan/veltamor --game build-asan/demo.rpg \\
                 --minutes 30 --out soak-out

--mode play plays instead: the demo's sources (--source) are built with
--builder into games whose new-game script is a random run of saves,
loads, shops, battles, money, items, names and teleports, each game is
mutated as above (or, one time in four, left whole), and played with
random keys that also save and load (F2, F3), go through the title and the
load screen again after the party dies or quits, and walk. --mode both
alternates the two.

`make soak MINUTES=30` builds the sanitizer player and runs this;
`make soak SOAKMODE=play` the playing mode.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CLASSES = ["clean", "fatal", "sanitizer", "signal", "hang", "other"]
FATALEXITCODE = 1
KEYS = ["up", "down", "left", "right", "enter", "space", "esc", "alt", "ctrl",
        "tab", "f1", "f4", "f5", "f6", "f7", "f10", "f11", "y", "n", "1"]
# The playing mode's keys: mostly use, cancel and walking, with the quick
# save and load keys.
PLAYKEYS = ["enter"] * 8 + ["esc"] * 4 + ["space"] * 2 + ["up", "down", "left", "right"] * 2 + ["f2", "f3"]


def scriptcommand(rng):
    """One random command of a new-game script that plays the game."""
    slot = rng.choice([1, 2, 3, 4, 32, rng.randint(-2, 40)])
    kind = rng.choice(["save", "save", "load", "shop", "shop", "shop", "battle", "battle", "money", "item",
                       "name", "teleport", "state", "party", "wait"])
    if kind == "save":
        return "slotsave(%d)" % slot
    if kind == "load":
        return "slotloadrequest(%d)" % slot
    if kind == "shop":
        return "shoprun(%d)" % rng.choice([0, 1, 2, 0, 1, 2, rng.randint(-3, 120)])
    if kind == "battle":
        return "battlerequest(%d)" % rng.choice([0, 1, 2, 3, rng.randint(-3, 300)])
    if kind == "money":
        amount = rng.choice([5000, 25, 1000000000, 1500000000, -100, rng.randint(-2147483647, 2147483647)])
        return "%s(%d)" % (rng.choice(["moneyadd", "moneysub", "moneyset"]), amount)
    if kind == "item":
        return "%s(%d, %d)" % (rng.choice(["itemgive", "itemtake"]), rng.randint(-2, 260), rng.randint(-2, 120))
    if kind == "name":
        chars = "".join("stringaddchar(0, %d)\n" % rng.choice([65, 255, 0, 128, 192, rng.randint(0, 300)])
                        for _ in range(rng.randint(0, 24)))
        return "stringclear(0)\n%sstringtohero(0, %d)" % (chars, rng.randint(-1, 41))
    if kind == "teleport":
        return "maprequest(%d, %d, %d)" % (rng.randint(-1, 3), rng.randint(-5, 40), rng.randint(-5, 40))
    if kind == "state":
        return "%s(%d, %d)" % (rng.choice(["mapstatestore", "mapstaterestore"]), rng.randint(0, 31),
                               rng.choice([-1, 0, 1, 5, 31, 40]))
    if kind == "party":
        return "%s(%d)" % (rng.choice(["partyadd", "partyremove", "partytoreserve"]), rng.randint(-1, 4))
    return "wait(%d)" % rng.randint(0, 30)


def playscript(rng):
    lines = [scriptcommand(rng) for _ in range(rng.randint(4, 24))]
    return "".join(l + "\n" for l in lines)


def buildplaygame(builder, source, script, work):
    """The demo built with script run first by its new-game script; None when
    the builder refused it (the script is not what is being tested)."""
    src = os.path.join(work, "src")
    shutil.copytree(source, src)
    plot = os.path.join(src, "scripts", "plot.vsc")
    text = open(plot, encoding="latin-1").read()
    head = "script newgame {\n"
    at = text.find(head)
    if at < 0:
        return None
    text = text[:at + len(head)] + script + text[at + len(head):]
    open(plot, "w", encoding="latin-1").write(text)
    game = os.path.join(work, "built.rpg")
    done = subprocess.run([builder, src, "-o", game], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    shutil.rmtree(src, ignore_errors=True)
    if done.returncode != 0 or not os.path.exists(game):
        return None
    return open(game, "rb").read()


def playkeys(rng, runfor):
    """Keys that play: through the title (and again after a game ends),
    through shops and battles, saving and loading now and then."""
    lines, t = [], 0
    while True:
        t += rng.randint(80, 600)
        if t >= runfor:
            break
        key = rng.choice(PLAYKEYS)
        if key in ("up", "down", "left", "right") and rng.random() < 0.5:
            lines.append("%d %s down" % (t, key))
            lines.append("%d %s up" % (t + rng.randint(100, 1200), key))
        else:
            lines.append("%d %s" % (t, key))
    lines.sort(key=lambda l: int(l.split()[0]))
    return "\n".join(lines) + "\n"


def readarchive(data):
    """The lumps of an archive as [name, bytes]; stops at the first bad entry."""
    lumps, at = [], 0
    while at < len(data):
        end = data.find(b"\0", at, at + 51)
        if end < 0 or end + 5 > len(data):
            break
        name = data[at:end]
        b = data[end + 1:end + 5]
        size = b[0] * 65536 + b[1] * 16777216 + b[2] + b[3] * 256
        start = end + 5
        lumps.append([name, data[start:start + size]])
        at = start + size
    return lumps


def sizefield(n):
    return bytes([(n >> 16) & 255, (n >> 24) & 255, n & 255, (n >> 8) & 255])


def writearchive(lumps):
    return b"".join(name + b"\0" + sizefield(len(body)) + body for name, body in lumps)


def extremeword(rng):
    return rng.choice([0x8000, 0x7FFF, 0xFFFF, 0x0000, 0x0001, 0x8001, 0x7FFE])


def mutate(data, rng):
    """One to three mutations of the archive; returns the bytes and a note."""
    lumps = readarchive(data)
    notes = []
    for _ in range(rng.randint(1, 3)):
        kind = rng.choice(["flip", "truncate", "sizefield", "drop", "duplicate", "swap", "words", "cutlump"])
        if not lumps:
            break
        i = rng.randrange(len(lumps))
        name, body = lumps[i]
        if kind == "flip" and body:
            body = bytearray(body)
            for _ in range(rng.randint(1, 8)):
                body[rng.randrange(len(body))] ^= 1 << rng.randrange(8)
            lumps[i][1] = bytes(body)
        elif kind == "words" and len(body) >= 2:
            body = bytearray(body)
            for _ in range(rng.randint(1, 16)):
                at = rng.randrange(len(body) // 2) * 2
                w = extremeword(rng)
                body[at], body[at + 1] = w & 255, w >> 8
            lumps[i][1] = bytes(body)
        elif kind == "cutlump":
            lumps[i][1] = body[:rng.randrange(len(body) + 1)]
        elif kind == "drop":
            del lumps[i]
        elif kind == "duplicate":
            lumps.insert(rng.randrange(len(lumps) + 1), [name, body])
        elif kind == "swap" and len(lumps) > 1:
            j = rng.randrange(len(lumps))
            lumps[i][1], lumps[j][1] = lumps[j][1], lumps[i][1]
        elif kind in ("truncate", "sizefield"):
            pass  # applied to the whole archive below
        notes.append("%s %s" % (kind, name.decode("latin-1")))
    out = bytearray(writearchive(lumps))
    for note in list(notes):
        if note.startswith("truncate") and out:
            out = out[:rng.randrange(len(out))]
        elif note.startswith("sizefield") and out:
            # Overwrite the size field of a random entry with an extreme size.
            starts, at = [], 0
            for name, body in readarchive(bytes(out)):
                starts.append(at + len(name) + 1)
                at += len(name) + 5 + len(body)
            if starts:
                at = rng.choice(starts)
                out[at:at + 4] = sizefield(rng.choice([0, 1, 0x7FFFFFFF, 0xFFFFFFFF, rng.randrange(1 << 20)]))
    return bytes(out), "; ".join(notes)


def randomkeys(rng, runfor):
    lines, t = [], 0
    while True:
        t += rng.randint(20, 400)
        if t >= runfor:
            break
        key = rng.choice(KEYS)
        if rng.random() < 0.3:
            lines.append("%d %s down" % (t, key))
            lines.append("%d %s up" % (t + rng.randint(50, 1500), key))
        else:
            lines.append("%d %s" % (t, key))
    lines.sort(key=lambda l: int(l.split()[0]))
    return "\n".join(lines) + "\n"


def classify(code, output, log, timedout):
    if timedout:
        return "hang"
    if "runtime error:" in output or "AddressSanitizer" in output or "LeakSanitizer" in output:
        return "sanitizer"
    if code < 0:
        return "signal"
    # Leaving a fatal screen ends the run with exit code 1.
    if code == FATALEXITCODE:
        return "fatal"
    if code != 0:
        return "other"
    return "fatal" if "fatal error:" in log else "clean"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--player", required=True, help="the sanitizer build of veltamor")
    p.add_argument("--game", required=True, help="the game whose lumps are mutated")
    p.add_argument("--minutes", type=float, default=5)
    p.add_argument("--out", default="soak-out")
    p.add_argument("--seed", type=int, default=int(time.time()))
    p.add_argument("--run-for", type=int, help="virtual ms each run plays (20000; 60000 for a playing run)")
    p.add_argument("--timeout", type=float, default=120, help="real seconds before a run is a hang")
    p.add_argument("--mode", choices=["lumps", "play", "both"], default="lumps",
                   help="lumps: hostile lumps and random keys; play: scripted play of mutated games")
    p.add_argument("--builder", help="veltamor-build, for --mode play")
    p.add_argument("--source", help="the demo's source folder, for --mode play")
    a = p.parse_args()
    if a.mode != "lumps" and not (a.builder and a.source):
        p.error("--mode %s needs --builder and --source" % a.mode)
    # Playing runs go on long enough for a few battles and shops.
    runfor = a.run_for or 20000
    playrunfor = a.run_for or 60000

    rng = random.Random(a.seed)
    original = open(a.game, "rb").read()
    pool = []  # built play games: (script, bytes)
    os.makedirs(os.path.join(a.out, "failures"), exist_ok=True)
    counts = dict.fromkeys(CLASSES, 0)
    deadline = time.time() + a.minutes * 60
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0:exitcode=99"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    n = 0
    while time.time() < deadline:
        n += 1
        work = tempfile.mkdtemp(prefix="veltamor-soak-")
        try:
            play = a.mode == "play" or (a.mode == "both" and n % 2 == 0)
            if play:
                # A new game now and then; otherwise one of those built.
                if len(pool) < 24 or rng.random() < 0.2:
                    script = playscript(rng)
                    built = buildplaygame(os.path.abspath(a.builder), os.path.abspath(a.source), script, work)
                    if built is not None:
                        pool.append((script, built))
                        if len(pool) > 48:
                            pool.pop(rng.randrange(len(pool)))
                if not pool:
                    counts["other"] += 1
                    continue
                script, built = rng.choice(pool)
                if rng.random() < 0.25:
                    mutant, note = built, "whole"
                else:
                    mutant, note = mutate(built, rng)
                note = "play; %s; script:\n%s" % (note, script)
            else:
                mutant, note = mutate(original, rng)
            game = os.path.join(work, "game.rpg")
            open(game, "wb").write(mutant)
            ms = playrunfor if play else runfor
            keys = playkeys(rng, ms) if play else randomkeys(rng, ms)
            open(os.path.join(work, "keys.txt"), "w").write(keys)
            seed = rng.randrange(1 << 31)
            cmd = [os.path.abspath(a.player), "--headless", "--seed", str(seed), "--input", "keys.txt",
                   "--run-for", str(ms), "game.rpg"]
            env["TMPDIR"] = work
            timedout = False
            proc = subprocess.Popen(cmd, cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    start_new_session=True)
            try:
                output, _ = proc.communicate(timeout=a.timeout)
            except subprocess.TimeoutExpired:
                timedout = True
                os.killpg(proc.pid, signal.SIGKILL)
                output, _ = proc.communicate()
            output = output.decode("latin-1")
            logpath = os.path.join(work, "g_debug.txt")
            log = open(logpath, encoding="latin-1").read() if os.path.exists(logpath) else ""
            # The exit code 2 is the refusal of a file that is not a game.
            kind = classify(proc.returncode, output, log, timedout)
            if kind == "other" and proc.returncode == 2:
                kind = "fatal"
            counts[kind] += 1
            if kind not in ("clean", "fatal"):
                keep = os.path.join(a.out, "failures", "%05d-%s" % (n, kind))
                os.makedirs(keep)
                for f in ("game.rpg", "keys.txt"):
                    shutil.copy(os.path.join(work, f), keep)
                open(os.path.join(keep, "run.txt"), "w").write(
                    "mutation: %s\ncommand: %s\nexit: %s\n\n%s" % (note, " ".join(cmd), proc.returncode, output))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    summary = "runs %d: " % n + ", ".join("%s %d" % (k, counts[k]) for k in CLASSES)
    print(summary)
    open(os.path.join(a.out, "summary.txt"), "w").write(
        "seed %d, %.1f minutes, mode %s\n%s\n" % (a.seed, a.minutes, a.mode, summary))
    return 1 if any(counts[k] for k in ("sanitizer", "signal", "hang", "other")) else 0


if __name__ == "__main__":
    sys.exit(main())
