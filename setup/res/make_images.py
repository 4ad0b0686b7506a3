#!/usr/bin/env python3
"""Draws the setup program's two pictures.

Run it in this folder after changing a picture and commit what it writes:
  opening.png  bitmap 631, the opening page (the page takes its size);
  banner.png   bitmap 632, the main window's banner across its top 100
               pixels once the opening page is over.
Both use only the sixteen colours of the VGA palette, so that the resource
compiler's 4-bit form keeps them as drawn.
"""
import struct
import zlib

BLACK = (0, 0, 0)
NAVY = (0, 0, 128)
BLUE = (0, 0, 255)
TEAL = (0, 128, 128)
CYAN = (0, 255, 255)
WHITE = (255, 255, 255)
LIGHT = (192, 192, 192)
GREY = (128, 128, 128)
YELLOW = (255, 255, 0)
OLIVE = (128, 128, 0)
GREEN = (0, 128, 0)


def write_png(name, pixels):
    h = len(pixels)
    w = len(pixels[0])
    raw = b''.join(b'\0' + b''.join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9))
    png += chunk(b'IEND', b'')
    with open(name, 'wb') as f:
        f.write(png)


def canvas(w, h, colour):
    return [[colour] * w for _ in range(h)]


def box(p, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(p), y1)):
        for x in range(max(0, x0), min(len(p[0]), x1)):
            p[y][x] = colour


def disc(p, cx, cy, r, colour):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            if 0 <= y < len(p) and 0 <= x < len(p[0]) and (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                p[y][x] = colour


def cloud(p, x, y, s, colour, shade):
    # Three puffs on a flat base, a darker rim below.
    puffs = ((0, 0, 5), (6, -3, 6), (12, 0, 5))
    for dx, dy, r in puffs:
        disc(p, x + dx * s // 10, y + dy * s // 10 + s // 10, r * s // 10, shade)
    for dx, dy, r in puffs:
        disc(p, x + dx * s // 10, y + dy * s // 10, r * s // 10, colour)
    box(p, x, y, x + 12 * s // 10, y + 5 * s // 10, colour)


def globe(p, cx, cy, r):
    disc(p, cx, cy, r, BLUE)
    # Meridians and parallels in cyan.
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d > r * r:
                continue
            if abs(y - cy) % (r // 3) == 0 or abs(x - cx) == 0:
                p[y][x] = CYAN
            elif d >= (r - 1) * (r - 1):
                p[y][x] = NAVY
    # Two green land masses.
    disc(p, cx - r // 3, cy - r // 4, r // 4, GREEN)
    disc(p, cx + r // 3, cy + r // 3, r // 5, GREEN)


def stripes(p, y0, y1, colours):
    n = y1 - y0
    for i, c in enumerate(colours):
        box(p, 0, y0 + n * i // len(colours), len(p[0]), y0 + n * (i + 1) // len(colours), c)


def opening():
    w, h = 320, 200
    p = canvas(w, h, NAVY)
    stripes(p, 0, 140, [NAVY, NAVY, BLUE, TEAL])
    box(p, 0, 140, w, h, TEAL)
    globe(p, 220, 96, 52)
    cloud(p, 40, 70, 40, WHITE, LIGHT)
    cloud(p, 150, 130, 28, WHITE, LIGHT)
    # A frame of two lines round the picture.
    for x0, y0, x1, y1, c in ((0, 0, w, 2, WHITE), (0, h - 2, w, h, GREY), (0, 0, 2, h, WHITE),
                              (w - 2, 0, w, h, GREY)):
        box(p, x0, y0, x1, y1, c)
    box(p, 16, 176, 304, 180, YELLOW)
    box(p, 16, 182, 200, 184, OLIVE)
    write_png('opening.png', p)


def banner():
    w, h = 640, 100
    p = canvas(w, h, NAVY)
    stripes(p, 0, 92, [NAVY, NAVY, BLUE])
    box(p, 0, 92, w, 96, TEAL)
    box(p, 0, 96, w, 100, CYAN)
    globe(p, 590, 46, 34)
    cloud(p, 24, 36, 28, WHITE, LIGHT)
    cloud(p, 120, 52, 18, WHITE, LIGHT)
    box(p, 200, 40, 540, 44, YELLOW)
    box(p, 200, 50, 440, 52, OLIVE)
    write_png('banner.png', p)


if __name__ == '__main__':
    opening()
    banner()
