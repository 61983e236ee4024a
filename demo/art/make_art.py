#!/usr/bin/env python3
"""Draws the demo game's pictures, songs and sound effects.

Everything here is made from scratch: pictures are drawn with a few shape
helpers and written as PNG with zlib and struct; the songs are a ZUV song
and a MIDI song written byte by byte; the sound effects are short WAVs made
from sine and noise. Run from anywhere: the files land beside this script
(pictures) and in ../music and ../sfx.
"""
import math
import os
import random
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.dirname(HERE)


# ---------------------------------------------------------------- palette --
def palette():
    """The demo's master palette: 16 standard colours, a 6x6x6 cube from 16
    and 24 greys from 232 (the layout of the builder's default), with the
    entries the interface draws with (the default interface colours) set
    for text that reads at least 3:1 against its box and outline. The cube
    colours the pictures use at those entries move to grey slots 232..239,
    so every picture keeps its colours; the night script darkens entries
    16..239 (the world) and leaves the interface's text colours alone."""
    p = [(0, 0, 0)]
    for i in range(1, 16):
        add = 87 if i & 8 else 0
        p.append(((168 if i & 4 else 0) + add, (168 if i & 2 else 0) + add, (168 if i & 1 else 0) + add))
    for i in range(216):
        p.append(((i // 36) * 51, (i // 6 % 6) * 51, (i % 6) * 51))
    for i in range(24):
        v = 8 + i * 10
        p.append((v, v, v))
    moved = 232
    for index, colour in sorted(INTERFACE.items()):
        if index >= 16 and index < 232 and p[index] in USEDBYPICTURES and p[index] != colour:
            p[moved] = p[index]
            moved += 1
        p[index] = colour
    assert moved <= 240
    return p


# The interface's entries: text (7 normal, 8 greyed, 6 picked, 14 and 15
# the cursor's flash, 15 headings), the edged text's outline (240), and
# the fills and edges of the box styles the demo's screens use (style s:
# fill 16s + 2, edge 16s + 12, in the cube; style 15: 242 and 252).
INTERFACE = {
    7: (232, 232, 232), 8: (150, 150, 158), 6: (230, 200, 40), 14: (255, 240, 80),
    2: (0, 104, 0),                           # the cursor bar behind a list entry
    240: (0, 0, 0),
    18: (0, 0, 102), 28: (60, 120, 200),      # style 1: the menus
    34: (0, 48, 40), 44: (60, 170, 150),      # style 2
    50: (40, 0, 56), 60: (170, 120, 220),     # style 3
    66: (16, 40, 56), 76: (90, 150, 190),     # style 4: the shops' money and hero boxes
    242: (20, 20, 44), 252: (200, 200, 220),  # style 15: the quit prompt, the save slots
}
# Cube colours the pictures below are drawn with at those entries.
USEDBYPICTURES = [(0, 0, 102), (0, 102, 0), (0, 153, 0), (51, 51, 102)]


def C(r, g, b):
    """A colour of the cube, each component 0..5."""
    return (r * 51, g * 51, b * 51)


BLACK = C(0, 0, 0)
WHITE = C(5, 5, 5)


# ----------------------------------------------------------------- canvas --
class Canvas:
    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for yy in range(int(cy - ry), int(cy + ry) + 1):
            for xx in range(int(cx - rx), int(cx + rx) + 1):
                if rx > 0 and ry > 0 and ((xx - cx) / rx) ** 2 + ((yy - cy) / ry) ** 2 <= 1.0:
                    self.put(xx, yy, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def paste(self, other, x, y, flip=False):
        for yy in range(other.h):
            for xx in range(other.w):
                c = other.px[yy][other.w - 1 - xx if flip else xx]
                if c is not None:
                    self.put(x + xx, y + yy, c)

    def save(self, name):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for c in row:
                raw += bytes(c) + b"\xff" if c is not None else b"\0\0\0\0"
        def chunk(tag, data):
            return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(png)


# A blocky 5x7 alphabet for the title (rows, bit 4 leftmost).
LETTERS = {
    "V": [17, 17, 17, 17, 17, 10, 4], "E": [31, 16, 16, 30, 16, 16, 31], "L": [16, 16, 16, 16, 16, 16, 31],
    "T": [31, 4, 4, 4, 4, 4, 4], "A": [14, 17, 17, 31, 17, 17, 17], "M": [17, 27, 21, 21, 17, 17, 17],
    "O": [14, 17, 17, 17, 17, 17, 14], "R": [30, 17, 17, 30, 20, 18, 17], "D": [30, 17, 17, 17, 17, 17, 30],
    "P": [30, 17, 17, 30, 16, 16, 16], "S": [15, 16, 16, 14, 1, 1, 30], "N": [17, 17, 25, 21, 19, 17, 17],
    "K": [17, 18, 20, 24, 20, 18, 17], "Y": [17, 17, 10, 4, 4, 4, 4], "G": [14, 17, 16, 23, 17, 17, 15],
    " ": [0] * 7,
}


def bigtext(cv, text, x, y, scale, c, shadow=None):
    for i, ch in enumerate(text):
        rows = LETTERS[ch]
        for ry, bits in enumerate(rows):
            for rx in range(5):
                if bits & (16 >> rx):
                    if shadow:
                        cv.rect(x + (i * 6 + rx) * scale + 2, y + ry * scale + 2, scale, scale, shadow)
                    cv.rect(x + (i * 6 + rx) * scale, y + ry * scale, scale, scale, c)


# ---------------------------------------------------------------- tileset --
GRASS, GRASS2, GRASS3 = C(1, 3, 0), C(0, 2, 0), C(1, 4, 1)
STONE, STONE2 = C(2, 2, 2), C(1, 1, 1)  # dark enough for the map name over it
WOOD, WOOD2 = C(3, 2, 1), C(2, 1, 0)
WATER, WATER2 = C(0, 1, 4), C(1, 3, 5)
SAND, PATH = C(5, 4, 2), C(3, 2, 2)  # the path dark enough for the map name over it


def tile_grass(t, x0, y0, base=GRASS):
    t.rect(x0, y0, 20, 20, base)
    for y in range(20):
        for x in range(20):
            if (x * 7 + y * 13) % 17 == 0:
                t.put(x0 + x, y0 + y, GRASS2)
            elif (x * 5 + y * 3) % 23 == 0:
                t.put(x0 + x, y0 + y, GRASS3)


def tiles():
    t = Canvas(320, 200, BLACK)
    at = lambda n: ((n % 16) * 20, (n // 16) * 20)
    x, y = at(0); tile_grass(t, x, y)
    x, y = at(1)  # stone wall
    t.rect(x, y, 20, 20, STONE)
    for row in range(4):
        t.rect(x, y + row * 5 + 4, 20, 1, STONE2)
        off = 0 if row % 2 == 0 else 5
        for bx in range(off, 20, 10):
            t.rect(x + bx, y + row * 5, 1, 5, STONE2)
    x, y = at(2)  # wood floor
    t.rect(x, y, 20, 20, WOOD)
    for row in range(0, 20, 5):
        t.rect(x, y + row, 20, 1, WOOD2)
    for k, wy in ((0, 0), (1, 5), (2, 10), (3, 15)):
        t.rect(x + (k * 7) % 20, y + wy, 1, 5, WOOD2)
    for n, shift in ((3, 0), (4, 5)):  # water, two frames
        x, y = at(n)
        t.rect(x, y, 20, 20, WATER)
        for wy in range(3, 20, 6):
            for wx in range(0, 20):
                if (wx + shift + wy) % 10 < 4:
                    t.put(x + wx, y + wy + (1 if (wx + shift) % 10 < 2 else 0), WATER2)
    x, y = at(5)  # path
    t.rect(x, y, 20, 20, PATH)
    for k in range(12):
        t.put(x + (k * 7) % 20, y + (k * 11) % 20, WOOD)
    x, y = at(6)  # door in a wall
    t.rect(x, y, 20, 20, STONE)
    t.rect(x + 4, y + 3, 12, 17, WOOD2)
    t.rect(x + 5, y + 4, 10, 16, WOOD)
    t.put(x + 13, y + 12, C(5, 5, 0))
    x, y = at(7)  # roof
    t.rect(x, y, 20, 20, C(4, 1, 0))
    for row in range(0, 20, 4):
        t.rect(x, y + row + 3, 20, 1, C(2, 0, 0))
    x, y = at(8); tile_grass(t, x, y)  # flowers
    for k, c in ((0, C(5, 1, 1)), (1, C(5, 5, 1)), (2, C(5, 3, 5)), (3, WHITE)):
        fx, fy = x + 3 + k * 4, y + 4 + (k * 7) % 12
        t.put(fx, fy, c); t.put(fx + 1, fy, c); t.put(fx, fy + 1, c); t.put(fx + 1, fy + 1, c)
    x, y = at(9); t.rect(x, y, 20, 20, SAND)  # sand
    for k in range(10):
        t.put(x + (k * 9) % 20, y + (k * 5) % 20, C(4, 3, 1))
    x, y = at(10)  # bridge
    t.rect(x, y, 20, 20, WATER)
    t.rect(x, y + 2, 20, 16, WOOD)
    for bx in range(0, 20, 4):
        t.rect(x + bx, y + 2, 1, 16, WOOD2)
    x, y = at(11)  # counter
    t.rect(x, y, 20, 20, WOOD)
    t.rect(x, y, 20, 4, C(4, 3, 2))
    t.rect(x, y + 19, 20, 1, WOOD2)
    x, y = at(12); tile_grass(t, x, y)  # tree
    t.rect(x + 8, y + 13, 4, 7, WOOD2)
    t.ellipse(x + 9.5, y + 8, 8, 7, C(0, 2, 0))
    t.ellipse(x + 8, y + 6, 4, 3, C(1, 3, 1))
    x, y = at(13)  # save crystal on the floor
    t.rect(x, y, 20, 20, WOOD)
    for k in range(8):
        t.rect(x + 10 - k, y + 2 + k, 2 * k + 1, 1, C(0, 4, 5))
        t.rect(x + 10 - k, y + 17 - k, 2 * k + 1, 1, C(0, 3, 4))
    t.line(x + 7, y + 6, x + 9, y + 4, WHITE)
    x, y = at(14); tile_grass(t, x, y, C(0, 3, 0))  # tall grass
    for bx in range(1, 20, 3):
        t.line(x + bx, y + 19, x + bx + 1, y + 10 + (bx % 5), C(0, 1, 0))
    x, y = at(15)  # bed
    t.rect(x, y, 20, 20, WOOD)
    t.rect(x + 3, y + 1, 14, 18, C(5, 5, 5))
    t.rect(x + 3, y + 7, 14, 12, C(1, 1, 4))
    x, y = at(16)  # cave mouth in rock
    t.rect(x, y, 20, 20, C(2, 1, 1))
    t.ellipse(x + 9.5, y + 14, 7, 9, BLACK)
    x, y = at(17)  # rock
    t.rect(x, y, 20, 20, GRASS)
    t.ellipse(x + 9.5, y + 11, 9, 8, C(2, 1, 1))
    t.ellipse(x + 7, y + 8, 3, 2, C(3, 2, 2))
    t.save("tiles.png")


# -------------------------------------------------------------- backdrops --
def backdrops():
    t = Canvas(320, 200)
    for y in range(200):
        t.rect(0, y, 320, 1, C(0, 0, min(5, 1 + y // 40)) if y < 130 else C(1, 2 - (y > 165), 0))
    for k in range(40):
        t.put((k * 83) % 320, (k * 47) % 110, WHITE)
    for mx, mh in ((40, 50), (120, 70), (200, 55), (280, 65)):
        for dy in range(mh):
            t.rect(mx - dy, 130 - dy, 2 * dy + 1, 1, C(1, 0, 1))
    bigtext(t, "VELTAMOR", 40, 30, 5, C(5, 4, 0), C(2, 1, 0))
    bigtext(t, "DEMO", 112, 80, 4, WHITE, C(1, 1, 2))
    t.save("title.png")
    b = Canvas(320, 200)
    for y in range(200):
        b.rect(0, y, 320, 1, C(2, 3, 5) if y < 70 else (C(1, 3, 0) if y < 200 else BLACK))
    # The clouds keep low in the sky, below the box of the won battle's
    # messages (y 5..55), where white text over white cloud could not be read.
    b.ellipse(60, 62, 30, 5, WHITE)
    b.ellipse(230, 61, 40, 5, WHITE)
    for k in range(60):
        b.put((k * 53) % 320, 75 + (k * 37) % 120, C(0, 2, 0))
    b.save("battle.png")


# ---------------------------------------------------------------- sprites --
SKIN = C(5, 4, 3)


def person(dir, step, hair, shirt, pants, extra=None):
    p = Canvas(20, 20)
    p.ellipse(9.5, 5, 4, 4, SKIN)
    if dir == 0:
        p.ellipse(9.5, 4.5, 4, 4, hair)
    else:
        p.ellipse(9.5, 3, 4, 2.5, hair)
        if dir == 2:
            p.put(8, 5, BLACK); p.put(11, 5, BLACK)
        elif dir == 1:
            p.put(12, 5, BLACK)
        else:
            p.put(7, 5, BLACK)
    p.rect(5, 9, 10, 6, shirt)
    p.rect(4, 10, 1, 4, SKIN); p.rect(15, 10, 1, 4, SKIN)
    if step == 0:
        p.rect(6, 15, 3, 4, pants); p.rect(11, 15, 3, 4, pants)
    else:
        p.rect(6, 15, 3, 3, pants); p.rect(11, 15, 3, 5, pants)
    if extra:
        extra(p, dir, step)
    return p


def walkrow(sheet, row, maker):
    for d in range(4):
        for s in range(2):
            sheet.paste(maker(d, s), (d * 2 + s) * 20, row * 20)


def spear(p, d, s):
    p.line(17, 2, 17, 18, C(4, 4, 4)); p.put(17, 1, WHITE)


def walkabouts():
    sh = Canvas(160, 20 * 10)
    walkrow(sh, 0, lambda d, s: person(d, s, C(4, 4, 4), C(3, 3, 4), C(1, 1, 2)))         # knight
    walkrow(sh, 1, lambda d, s: person(d, s, C(2, 0, 3), C(3, 0, 4), C(2, 0, 3)))         # mage
    walkrow(sh, 2, lambda d, s: person(d, s, C(3, 2, 0), C(1, 4, 1), C(2, 1, 0)))         # villager
    walkrow(sh, 3, lambda d, s: person(d, s, C(1, 1, 1), C(0, 1, 4), C(0, 0, 2), spear))  # guard
    walkrow(sh, 4, lambda d, s: person(d, s, C(5, 5, 5), C(5, 4, 0), C(3, 2, 0)))         # elder / merchant
    walkrow(sh, 5, lambda d, s: person(d, s, C(3, 1, 0), C(5, 5, 5), C(2, 1, 0)))         # innkeeper

    def boat(d, s):
        p = Canvas(20, 20)
        p.rect(2, 10, 16, 6, WOOD2); p.rect(4, 16, 12, 2, WOOD2); p.rect(3, 9, 14, 1, WOOD)
        p.rect(9, 1 + s, 1, 9, WOOD2); p.rect(10, 2 + s, 6, 6, WHITE)
        return p
    walkrow(sh, 6, boat)

    def dragon(d, s):
        p = Canvas(20, 20)
        p.ellipse(9.5, 12, 8, 6, C(4, 0, 0)); p.ellipse(9.5, 6, 5, 4, C(5, 1, 0))
        p.put(7, 5, C(5, 5, 0)); p.put(12, 5, C(5, 5, 0))
        p.line(2, 8 - s, 5, 11, C(3, 0, 0)); p.line(17, 8 - s, 14, 11, C(3, 0, 0))
        return p
    walkrow(sh, 7, dragon)

    def crystal(d, s):
        p = Canvas(20, 20)
        for k in range(8):
            p.rect(10 - k, 2 + k, 2 * k, 1, C(0, 4, 5)); p.rect(10 - k, 17 - k, 2 * k, 1, C(0, 3, 4))
        p.put(8 + s, 5, WHITE)
        return p
    walkrow(sh, 8, crystal)
    # Row 9 stays empty: "nobody", the counters the shopkeepers are talked
    # to across.
    sh.save("walkabouts.png")


def battler(frame, hair, body, weapon):
    """Battle frame of a hero facing left: 0 standing, 1 walking, 2 raising
    the weapon, 3 swinging, 4 casting, 5 hurt, 6 weak, 7 dead."""
    p = Canvas(32, 40)
    if frame == 7:  # fallen
        p.rect(4, 30, 24, 7, body); p.ellipse(26, 30, 4, 4, SKIN)
        return p
    if frame == 6:  # weak: down on one knee, head bowed
        p.ellipse(14, 18, 6, 6, SKIN)
        p.ellipse(14, 15, 6, 4, hair)
        p.rect(9, 24, 14, 9, body)
        p.rect(6, 25, 3, 8, SKIN)
        p.rect(8, 33, 10, 5, C(1, 1, 1)); p.rect(18, 30, 5, 8, C(1, 1, 1))
        return p
    lean = 2 if frame in (2, 3) else (-2 if frame == 5 else 0)
    p.ellipse(16 + lean, 8, 6, 6, SKIN)
    p.ellipse(16 + lean, 5, 6, 4, hair)
    p.put(13 + lean, 8, BLACK)
    p.rect(9 + lean, 15, 14, 13, body)
    if frame == 1:  # walking: a stride
        p.rect(7, 28, 5, 10, C(1, 1, 1)); p.rect(20, 28, 5, 10, C(1, 1, 1))
    else:
        p.rect(10, 28, 5, 10, C(1, 1, 1)); p.rect(18, 28, 5, 10, C(1, 1, 1))
    if frame == 2:
        p.line(8 + lean, 16, 3, 4, weapon)
    elif frame == 3:
        p.line(8 + lean, 18, 1, 26, weapon)
    elif frame == 4:  # casting: hands up
        p.rect(6, 6, 3, 10, SKIN); p.rect(23, 6, 3, 10, SKIN)
    elif frame == 5:  # hurt: thrown back, arm flung out
        p.rect(3 + lean, 14, 8, 3, SKIN)
    else:
        p.rect(6 + lean, 16, 3, 9, SKIN)
    return p


def heroes_battle():
    sh = Canvas(256, 80)
    for f in range(8):
        sh.paste(battler(f, C(4, 4, 4), C(3, 3, 4), WHITE), f * 32, 0)
        sh.paste(battler(f, C(2, 0, 3), C(3, 0, 4), C(4, 2, 0)), f * 32, 40)
    sh.save("heroes_battle.png")


def enemies():
    sh = Canvas(34, 68)
    sh.ellipse(16.5, 22, 14, 10, C(0, 4, 1)); sh.ellipse(16.5, 17, 9, 8, C(0, 4, 1))
    sh.ellipse(12, 12, 3, 2, C(2, 5, 2))
    sh.rect(11, 18, 3, 3, BLACK); sh.rect(20, 18, 3, 3, BLACK)
    b = Canvas(34, 34)
    b.ellipse(16.5, 17, 6, 6, C(2, 0, 2))
    for k in range(12):
        b.line(11, 15, 0 + k // 2, 8 + k, C(3, 0, 3)); b.line(22, 15, 33 - k // 2, 8 + k, C(3, 0, 3))
    b.put(14, 15, C(5, 0, 0)); b.put(19, 15, C(5, 0, 0))
    sh.paste(b, 0, 34)
    sh.save("enemies_small.png")
    d = Canvas(80, 80)
    d.ellipse(44, 52, 28, 20, C(4, 0, 0))
    d.ellipse(22, 26, 14, 12, C(5, 1, 0))
    for k in range(20):
        d.line(50, 36, 40 + k * 2, 6 + k // 2, C(3, 0, 0))
    d.rect(14, 22, 4, 4, C(5, 5, 0)); d.rect(15, 23, 2, 2, BLACK)
    d.line(8, 34, 18, 34, WHITE)
    for k in range(4):
        d.rect(30 + k * 12, 68, 6, 10, C(3, 0, 0))
    d.line(70, 56, 79, 40, C(3, 0, 0))
    d.save("boss.png")


def weapons():
    sh = Canvas(48, 48)
    sh.line(4, 20, 18, 4, WHITE); sh.line(5, 20, 19, 4, C(4, 4, 4)); sh.line(2, 16, 8, 22, C(5, 4, 0))
    sh.line(24 + 2, 12, 24 + 22, 12, WHITE); sh.line(24 + 2, 13, 24 + 22, 13, C(4, 4, 4)); sh.line(24 + 6, 8, 24 + 6, 17, C(5, 4, 0))
    sh.line(4, 44, 18, 28, C(3, 2, 0)); sh.ellipse(19, 27, 3, 3, C(0, 5, 5))
    sh.line(26, 36, 46, 36, C(3, 2, 0)); sh.ellipse(46, 36, 3, 3, C(0, 5, 5))
    sh.save("weapons.png")


def attacks():
    sh = Canvas(150, 100)
    for f in range(3):
        for k in range(3 + f * 2):
            a = math.pi * (0.2 + 0.12 * k)
            sh.line(f * 50 + 5 + k * 3, 45 - k * 3, f * 50 + 45 - k * 2, 5 + k * 2, WHITE if k % 2 else C(4, 5, 5))
        random.seed(f)
        for k in range(30 + f * 20):
            x, y = random.randint(5, 44), random.randint(10, 49)
            h = 49 - y
            c = C(5, 5, 0) if h < 10 else (C(5, 3, 0) if h < 25 else C(5, 1, 0))
            if abs(x - 25) < 5 + f * 5 + h // 3:
                sh.rect(f * 50 + x, 50 + y, 2, 2, c)
    sh.save("attacks.png")


def palette_png():
    p = palette()
    cv = Canvas(16, 16)
    for i, c in enumerate(p):
        cv.put(i % 16, i // 16, c)
    cv.save("palette.png")


# ------------------------------------------------------------ songs, sfx --
ACGPIANO = bytes([0x21, 0x31, 0x4F, 0x80, 0xF2, 0x72, 0x52, 0x73, 0x00, 0x00, 0x06])


def zuvsong():
    """The town theme in the ZUV format: an instrument, the loop label and
    a melody over a bass line, waits between the notes."""
    melody = [72, 76, 79, 76, 74, 77, 81, 77, 72, 76, 79, 84, 83, 79, 74, 71]
    bass = [48, 48, 53, 53, 48, 48, 55, 55]
    out = bytearray(b"CBMF")
    out += bytes([0x30]) + ACGPIANO + bytes([0x31]) + ACGPIANO
    out += bytes([0x50, 0x80])  # label 0 (the loop point); a short wait after it
    for i, n in enumerate(melody):
        if i % 2 == 0:
            out += bytes([0x11, bass[i // 2]])
        out += bytes([0x10, n, 0x80 + 8, 0x20])
        if i % 2 == 1:
            out += bytes([0x21])
    out += bytes([0x00])
    with open(os.path.join(DEMO, "music", "town.zuv"), "wb") as f:
        f.write(out)


def vlq(n):
    b = [n & 0x7F]
    n >>= 7
    while n:
        b.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(b)


def midisong():
    """The field theme: a format-0 MIDI file, 96 ticks a quarter note."""
    ev = bytearray()
    ev += vlq(0) + bytes([0xFF, 0x51, 3]) + (500000).to_bytes(3, "big")
    ev += vlq(0) + bytes([0xC0, 73]) + vlq(0) + bytes([0xC1, 32])
    tune = [67, 69, 71, 74, 72, 71, 69, 67, 64, 67, 69, 71, 69, 67, 64, 62]
    for i, n in enumerate(tune):
        if i % 4 == 0:
            ev += vlq(0) + bytes([0x91, 43 + (i // 4 % 2) * 5, 70])
        ev += vlq(0) + bytes([0x90, n, 90]) + vlq(90) + bytes([0x80, n, 64])
        if i % 4 == 3:
            ev += vlq(6) + bytes([0x81, 43 + (i // 4 % 2) * 5, 64])
        else:
            ev += vlq(6) + bytes([0x80, 0, 0])
    ev += vlq(0) + bytes([0xFF, 0x2F, 0])
    data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(ev)) + bytes(ev)
    with open(os.path.join(DEMO, "music", "field.mid"), "wb") as f:
        f.write(data)


def wav(name, samples, rate=11025):
    with wave.open(os.path.join(DEMO, "sfx", name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(max(0, min(255, int(128 + 100 * s))) for s in samples))


def sounds(rate=11025):
    def tone(freqs, length):
        n = int(rate * length)
        return [math.sin(2 * math.pi * freqs[min(len(freqs) - 1, i * len(freqs) // n)] * i / rate) * (1 - i / n)
                for i in range(n)]
    wav("cursor.wav", tone([880], 0.04))
    wav("accept.wav", tone([660, 990], 0.12))
    wav("cancel.wav", tone([440, 330], 0.12))
    random.seed(7)
    n = int(rate * 0.15)
    wav("hit.wav", [random.uniform(-1, 1) * (1 - i / n) for i in range(n)])
    wav("heal.wav", tone([523, 659, 784, 1047], 0.3))


if __name__ == "__main__":
    palette_png()
    tiles()
    backdrops()
    walkabouts()
    heroes_battle()
    enemies()
    weapons()
    attacks()
    zuvsong()
    midisong()
    sounds()
