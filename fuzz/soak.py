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

`make soak MINUTES=30` builds the sanitizer player and runs this.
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
KEYS = ["up", "down", "left", "right", "enter", "space", "esc", "alt", "ctrl",
        "tab", "f1", "f4", "f5", "f6", "f7", "f10", "f11", "y", "n", "1"]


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
    p.add_argument("--run-for", type=int, default=20000, help="virtual ms each run plays")
    p.add_argument("--timeout", type=float, default=120, help="real seconds before a run is a hang")
    a = p.parse_args()

    rng = random.Random(a.seed)
    original = open(a.game, "rb").read()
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
            mutant, note = mutate(original, rng)
            game = os.path.join(work, "game.rpg")
            open(game, "wb").write(mutant)
            keys = randomkeys(rng, a.run_for)
            open(os.path.join(work, "keys.txt"), "w").write(keys)
            seed = rng.randrange(1 << 31)
            cmd = [os.path.abspath(a.player), "--headless", "--seed", str(seed), "--input", "keys.txt",
                   "--run-for", str(a.run_for), "game.rpg"]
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
    open(os.path.join(a.out, "summary.txt"), "w").write("seed %d, %.1f minutes\n%s\n" % (a.seed, a.minutes, summary))
    return 1 if any(counts[k] for k in ("sanitizer", "signal", "hang", "other")) else 0


if __name__ == "__main__":
    sys.exit(main())
