#!/usr/bin/python3
"""make_scenario.py > scenario.json: the remote host's scenarios of the
viewer's whole-PC run (browser/rdv/testdata/rdv_host.py), one for each of
its two connections, their screen updates built here from the wire's
description of the commands.

The host asks for a login (user "taro", secret "umi-no-kaze") and shows a
screen of 320 x 200 in two batches, both sent right after the login (the
mode "early"), so that on the PC's virtual clock the screen is there before
the viewer first looks, however late the host happens to answer. The first
draws a desktop:
  - the whole screen in 4-bit colour 8 (palette index 128, a grey of level
    131), command 3;
  - a window of 200 x 110 at (20, 20) in 8-bit colour 215 (white),
    command 7, with a title bar of 200 x 12 in 4-bit colour 12 (blue),
    command 3;
  - in it, at (30, 40), a picture of 64 x 48 of 8-bit cube colours, one
    byte a pixel, command 4: red rising to the right, green rising
    downwards, blue 0 on the left half and 5 on the right half;
  - at (110, 40), 96 x 24 stripes of 8 rows each, 4-bit colours 9 (red),
    15 (white) and 10 (green), run-length coded, command 14;
  - at (110, 70), a 32 x 32 checker board of 4 x 4 squares, two 8-bit
    colours (215: white for the 1 bits, the top-left square; 30: green),
    one bit a pixel, command 8;
  - at (150, 70), 32 x 16 of 4-bit colours, two a byte, each column in
    colour x / 2 (all sixteen), command 12;
  - at (110, 108), 64 x 16 in four bands of 16 columns in the 2-bit
    colours 0, 1, 2, 3, run-length coded, command 15;
  - an icon on the desktop at (250, 30), 24 x 24 two-colour bits: a frame
    of 2 pixels in 4-bit colour 15 (white) around 4-bit colour 3 (olive),
    command 10;
  - single pixels: (240, 150) to (279, 150) in 4-bit colour 14 (command 2)
    and (240, 152) to (279, 152) in 8-bit colour 180 (red, command 6).
The second batch draws a task bar at the bottom:
320 x 16 at (0, 184) in 4-bit colour 7 (palette index 136, a grey of level
185), and on it a 40 x 10 button at (4, 187) in 8-bit colour 30 (green).
On the second connection the second batch also opens a red window (8-bit
colour 180) of 60 x 30 at (240, 40), over the icon's lower part.
"""
import json
import sys


def point(x, y):
    return bytes([x & 255, y & 255, (y >> 8) << 4 | (x >> 8)])


def rect(cmd, x, y, w, h, high=0):
    return bytes([high << 4 | cmd]) + point(x, y) + point(w, h)


def nibbles(values):
    """4-bit values packed two a byte, low nibble first."""
    out = bytearray()
    for i in range(0, len(values), 2):
        lo = values[i]
        hi = values[i + 1] if i + 1 < len(values) else 0
        out.append(hi << 4 | lo)
    return bytes(out)


def runs(pixels):
    """(colour, count) runs of a pixel list."""
    out = []
    for p in pixels:
        if out and out[-1][0] == p:
            out[-1][1] += 1
        else:
            out.append([p, 1])
    return out


def repeat_tokens(colour, count):
    """Repeat tokens of the run-length table: 9 to 24 as 8, a, K; 5 to 8 as
    (count - 5) * 4 + 2, K; shorter ones as literal runs of 1 to 4 values
    (first N odd: (N >> 1) + 1 values), the pixel value given as one N."""
    tokens = []
    while count >= 9:
        n = min(count, 24)
        tokens.append(("n", [8, n - 9, colour]))
        count -= n
    if count >= 5:
        tokens.append(("n", [(count - 5) * 4 + 2, colour]))
    elif count > 0:
        tokens.append(("lit", [(count - 1) * 2 + 1], [colour] * count))
    return tokens


def command14(x, y, w, h, pixels):
    values = []
    for colour, count in runs(pixels):
        for t in repeat_tokens(colour, count):
            values += t[1] + (t[2] if t[0] == "lit" else [])
    return rect(14, x, y, w, h) + nibbles(values)


def command15(x, y, w, h, pixels):
    """2-bit pixels; a literal's values are 2-bit halves, two to an N, low
    half first (the half left over is dropped when the next token is read);
    a repeat's K is one N (0 to 3: the 2-bit table)."""
    values = []
    for colour, count in runs(pixels):
        for t in repeat_tokens(colour, count):
            if t[0] == "n":
                values += t[1]
            else:
                values += t[1]
                halves = t[2]
                for i in range(0, len(halves), 2):
                    lo = halves[i]
                    hi = halves[i + 1] if i + 1 < len(halves) else 0
                    values.append(hi << 2 | lo)
    return rect(15, x, y, w, h) + nibbles(values)


def cube(r, g, b):
    return r * 36 + g * 6 + b


def first_batch():
    out = bytearray()
    out += rect(3, 0, 0, 320, 200, 8)
    out += rect(7, 20, 20, 200, 110) + bytes([215])
    out += rect(3, 20, 20, 200, 12, 12)
    picture = bytearray()
    for y in range(48):
        for x in range(64):
            picture.append(cube(x * 6 // 64, y * 6 // 48, 0 if x < 32 else 5))
    out += rect(4, 30, 40, 64, 48) + bytes(picture)
    stripes = []
    for y in range(24):
        stripes += [[9, 15, 10][y // 8]] * 96
    out += command14(110, 40, 96, 24, stripes)
    bits = bytearray(32 * 32 // 8)
    for i in range(32 * 32):
        x, y = i % 32, i // 32
        if (x // 4 + y // 4) % 2 == 0:
            bits[i // 8] |= 1 << (i % 8)
    out += rect(8, 110, 70, 32, 32) + bytes([215, 30]) + bytes(bits)
    packed = bytearray()
    for y in range(16):
        packed += nibbles([x // 2 for x in range(32)])
    out += rect(12, 150, 70, 32, 16) + bytes(packed)
    bands = []
    for y in range(16):
        for x in range(64):
            bands.append(x // 16)
    out += command15(110, 108, 64, 16, bands)
    icon = bytearray(24 * 24 // 8)
    for i in range(24 * 24):
        x, y = i % 24, i // 24
        if x < 2 or y < 2 or x > 21 or y > 21:
            icon[i // 8] |= 1 << (i % 8)
    out += rect(10, 250, 30, 24, 24, 15) + bytes([3]) + bytes(icon)
    for x in range(240, 280):
        out += bytes([14 << 4 | 2]) + point(x, 150)
    for x in range(240, 280):
        out += bytes([6]) + point(x, 152) + bytes([180])
    return bytes(out)


def second_batch(window):
    out = rect(3, 0, 184, 320, 16, 7) + rect(7, 4, 187, 40, 10) + bytes([30])
    if window:
        out += rect(7, 240, 40, 60, 30) + bytes([180])
    return out


def scenario(window):
    return {
        "width": 320,
        "height": 200,
        "login": True,
        "user": "taro",
        "secret": "umi-no-kaze",
        "challenge": "5a3c0f96",
        "updates": [first_batch().hex(), second_batch(window).hex()],
        "mode": "early",
    }


json.dump([scenario(False), scenario(True)], sys.stdout, indent=1)
sys.stdout.write("\n")
