#!/usr/bin/env python3
"""Draws the window system's pointers, icons and small bitmaps as PNG files.

Run it in this folder after changing a picture; the PNGs it writes are the
sources that the resource compiler reads (data/mvu/MVU.rc). Pictures are
given as rows of characters (top row first):
  .  transparent        X  black        o  white
  b  dark blue          B  blue         r  red       y  yellow
  g  dark grey          l  light grey   c  cyan      G  green
"""
import math
import struct
import zlib

COLOURS = {
    'X': (0, 0, 0, 255), 'o': (255, 255, 255, 255), 'b': (0, 0, 128, 255),
    'B': (0, 0, 255, 255), 'r': (255, 0, 0, 255), 'y': (255, 255, 0, 255),
    'g': (128, 128, 128, 255), 'l': (192, 192, 192, 255), 'c': (0, 255, 255, 255),
    'G': (0, 128, 0, 255), 'R': (128, 0, 0, 255),
}
CLEAR = (0, 0, 0, 0)


def write_png(name, pixels):
    h = len(pixels)
    w = len(pixels[0])
    raw = b''.join(b'\0' + b''.join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        c = struct.pack('>I', len(data)) + kind + data
        return c + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9))
    png += chunk(b'IEND', b'')
    with open(name, 'wb') as f:
        f.write(png)


def canvas(w, h):
    return [[CLEAR] * w for _ in range(h)]


def paint(c, art, x0=0, y0=0):
    for y, row in enumerate(art):
        for x, ch in enumerate(row):
            if ch != '.' and ch != ' ':
                c[y0 + y][x0 + x] = COLOURS[ch]
    return c


def art_image(art, w=None, h=None):
    w = w or max(len(r) for r in art)
    h = h or len(art)
    return paint(canvas(w, h), art)


def pointer(art):
    return paint(canvas(40, 40), art)


# ---- pointers (40 x 40; hot spots are given in MVU.rc) ----

ARROW = [
    "X",
    "XX",
    "X{}X",
    "X{0}{0}X",
    "X{0}{0}{0}X",
    "X{0}{0}{0}{0}X",
    "X{0}{0}{0}{0}{0}X",
    "X{0}{0}{0}{0}{0}{0}X",
    "X{0}{0}{0}{0}{0}{0}{0}X",
    "X{0}{0}{0}{0}{0}{0}{0}{0}X",
    "X{0}{0}{0}{0}{0}XXXXX",
    "X{0}{0}X{0}{0}X",
    "X{0}X.X{0}{0}X",
    "XX..X{0}{0}X",
    "X....X{0}{0}X",
    ".....X{0}{0}X",
    "......XX",
]


def arrow(fill):
    return [row.replace('{}', fill).replace('{0}', fill) for row in ARROW]


IBEAM = [
    "XXX.XXX",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "...X...",
    "XXX.XXX",
]
IBEAM_WHITE = [r.replace('X', 'o') for r in IBEAM]
# A white I-beam needs a dark edge to show on white ground.
IBEAM_WHITE = [
    "XXXXXXXXX",
    "XoooXoooX",
    "XXXXoXXXX",
    "...XoX...",
    "...XoX...",
    "...XoX...",
    "...XoX...",
    "...XoX...",
    "...XoX...",
    "...XoX...",
    "...XoX...",
    "...XoX...",
    "...XoX...",
    "...XoX...",
    "...XoX...",
    "XXXXoXXXX",
    "XoooXoooX",
    "XXXXXXXXX",
]

HOURGLASS = [
    "XXXXXXXXXXXXXXX",
    "X{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}X",
    "XXXXXXXXXXXXXXX",
    ".X{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}X.",
    ".X{0}{1}{1}{1}{1}{1}{1}{1}{1}{1}{0}X.",
    ".X{0}{0}{1}{1}{1}{1}{1}{1}{1}{0}{0}X.",
    "..X{0}{0}{1}{1}{1}{1}{1}{0}{0}X..",
    "...X{0}{0}{1}{1}{1}{0}{0}X...",
    "....X{0}{0}{1}{0}{0}X....",
    ".....X{0}{1}{0}X.....",
    "......X{1}X......",
    ".....X{0}{1}{0}X.....",
    "....X{0}{0}{1}{0}{0}X....",
    "...X{0}{0}{0}{1}{0}{0}{0}X...",
    "..X{0}{0}{0}{0}{1}{0}{0}{0}{0}X..",
    ".X{0}{0}{0}{0}{1}{1}{1}{0}{0}{0}{0}X.",
    ".X{0}{0}{0}{1}{1}{1}{1}{1}{0}{0}{0}X.",
    ".X{0}{1}{1}{1}{1}{1}{1}{1}{1}{1}{0}X.",
    "XXXXXXXXXXXXXXX",
    "X{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}{0}X",
    "XXXXXXXXXXXXXXX",
]


def hourglass(glass, sand):
    return [r.replace('{0}', glass).replace('{1}', sand) for r in HOURGLASS]


MOVE = [
    "........X........",
    ".......XoX.......",
    "......XoooX......",
    ".....XoooooX.....",
    "....XXXXoXXXX....",
    "...X...XoX...X...",
    "..XX...XoX...XX..",
    ".XoX...XoX...XoX.",
    "XoooooooooooooooX",
    ".XoX...XoX...XoX.",
    "..XX...XoX...XX..",
    "...X...XoX...X...",
    "....XXXXoXXXX....",
    ".....XoooooX.....",
    "......XoooX......",
    ".......XoX.......",
    "........X........",
]

SIZE_WE = [
    "....X.........X....",
    "...XX.........XX...",
    "..XoX.........XoX..",
    ".XooXXXXXXXXXXXooX.",
    "XoooooooooooooooooX",
    ".XooXXXXXXXXXXXooX.",
    "..XoX.........XoX..",
    "...XX.........XX...",
    "....X.........X....",
]


def transpose(art):
    w = max(len(r) for r in art)
    art = [r.ljust(w, '.') for r in art]
    return [''.join(art[y][x] for y in range(len(art))) for x in range(w)]


SIZE_NS = transpose(SIZE_WE)

SIZE_NWSE = [
    "XXXXXXX..........",
    "XooooX...........",
    "XoooX............",
    "XooooX...........",
    "XoXooXX..........",
    "XX.XoooX.........",
    "X...XoooX........",
    ".....XoooX.......",
    "......XoooX......",
    ".......XoooX.....",
    "........XoooX...X",
    ".........XoooX.XX",
    "..........XXooXoX",
    "...........XooooX",
    "............XoooX",
    "...........XooooX",
    "..........XXXXXXX",
]
SIZE_NESW = [r[::-1] for r in SIZE_NWSE]

ILLEGAL = None  # drawn below with circles
CROSS = [
    ".......X.......",
    ".......X.......",
    ".......X.......",
    ".......X.......",
    ".......X.......",
    ".......X.......",
    "...............",
    "XXXXXX...XXXXXX",
    "...............",
    ".......X.......",
    ".......X.......",
    ".......X.......",
    ".......X.......",
    ".......X.......",
    ".......X.......",
]


def disc(c, cx, cy, r, colour):
    for y in range(len(c)):
        for x in range(len(c[0])):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                c[y][x] = COLOURS[colour]


def ring(c, cx, cy, r0, r1, colour):
    for y in range(len(c)):
        for x in range(len(c[0])):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if r0 <= d <= r1:
                c[y][x] = COLOURS[colour]


def illegal():
    c = canvas(40, 40)
    disc(c, 11, 11, 11, 'o')
    ring(c, 11, 11, 7.5, 10.5, 'r')
    for i in range(-8, 9):
        for t in (-1, 0, 1):
            x = 11 + i + t
            y = 11 + i
            if 0 <= x < 40 and 0 <= y < 40 and math.hypot(x + 0.5 - 11, y + 0.5 - 11) < 8.5:
                c[y][x] = COLOURS['r']
    return c


GLYPH_I = [
    "..oo..",
    "..oo..",
    "......",
    ".ooo..",
    "..oo..",
    "..oo..",
    "..oo..",
    "..oo..",
    "..oo..",
    ".oooo.",
]
GLYPH_Q = [
    ".oooo.",
    "oo..oo",
    "....oo",
    "...oo.",
    "..oo..",
    "..oo..",
    "......",
    "..oo..",
    "..oo..",
]
GLYPH_X = [
    "oo....oo",
    "ooo..ooo",
    ".oooooo.",
    "..oooo..",
    "..oooo..",
    ".oooooo.",
    "ooo..ooo",
    "oo....oo",
]
GLYPH_EXCL = [
    "XX",
    "XX",
    "XX",
    "XX",
    "XX",
    "XX",
    "..",
    "XX",
    "XX",
]


def scaled(art, k):
    return [''.join(ch * k for ch in row) for row in art for _ in range(k)]


def round_icon(fill, glyph):
    c = canvas(40, 40)
    disc(c, 16, 16, 15, 'X')
    disc(c, 16, 16, 14, fill)
    g = scaled(glyph, 2)
    paint(c, g, 16 - len(g[0]) // 2, 16 - len(g) // 2)
    return c


def warning_icon():
    c = canvas(40, 40)
    for y in range(28):
        half = y * 15 / 27
        for x in range(32):
            d = abs(x + 0.5 - 16)
            if d <= half + 1:
                c[y + 2][x] = COLOURS['X']
            if d <= half - 0.5 and y < 27 and y > 1:
                c[y + 2][x] = COLOURS['y']
    g = scaled(GLYPH_EXCL, 2)
    paint(c, g, 15, 11)
    return c


# ---- small bitmaps (1 bit: the marked pixels take the foreground colour) ----

CHECK = [
    "..........",
    ".........X",
    "........XX",
    ".......XX.",
    "X.....XX..",
    "XX...XX...",
    ".XX.XX....",
    "..XXX.....",
    "...X......",
    "..........",
]
CASCADE = [
    "X....",
    "XX...",
    "XXX..",
    "XXXX.",
    "XXXXX",
    "XXXX.",
    "XXX..",
    "XX...",
    "X....",
]


def triangle(w, h, direction, shift=0, dotted=False):
    """A solid triangle in a w x h box pointing up, down, left or right."""
    rows = []
    for y in range(h):
        row = ''
        for x in range(w):
            row += '.'
        rows.append(list(row))
    n = min(w, h)
    size = (n + 1) // 2  # rows of the triangle
    top = (h - size) // 2 if direction in ('up', 'down') else (h - (2 * size - 1)) // 2
    left = (w - (2 * size - 1)) // 2 if direction in ('up', 'down') else (w - size) // 2
    for i in range(size):
        for j in range(-i, i + 1):
            if direction == 'up':
                x, y = left + size - 1 + j, top + i
            elif direction == 'down':
                x, y = left + size - 1 + j, top + size - 1 - i
            elif direction == 'left':
                x, y = left + i, top + size - 1 + j
            else:
                x, y = left + size - 1 - i, top + size - 1 + j
            x += shift
            y += shift
            if 0 <= x < w and 0 <= y < h and (not dotted or (x + y) % 2 == 0):
                rows[y][x] = 'X'
    return [''.join(r) for r in rows]


def dropdown():
    art = triangle(12, 12, 'down')
    art = [list(r) for r in art]
    # the arrow sits a little higher, with a bar under it
    art = art[1:] + [list('.' * 12)]
    for x in range(2, 10):
        art[10][x] = 'X'
    return [''.join(r) for r in art]


def check_sheet():
    """4 x 3 cells of 13 x 13: check boxes in the top and bottom rows, radio
    buttons in the middle row; columns: clear, checked, and the two again for
    the highlighted look."""
    cell = 13
    sheet = [['.'] * (4 * cell) for _ in range(3 * cell)]

    def box(cx, cy, checked):
        for i in range(cell):
            for j in range(cell):
                if i in (0, cell - 1) or j in (0, cell - 1):
                    sheet[cy + j][cx + i] = 'X'
        if checked:
            for y, row in enumerate(CHECK):
                for x, ch in enumerate(row):
                    if ch == 'X':
                        sheet[cy + 2 + y][cx + 1 + x] = 'X'

    def radio(cx, cy, checked):
        r = 6.0
        for j in range(cell):
            for i in range(cell):
                d = math.hypot(i + 0.5 - 6.5, j + 0.5 - 6.5)
                if r - 1.2 <= d <= r:
                    sheet[cy + j][cx + i] = 'X'
                if checked and d <= 2.6:
                    sheet[cy + j][cx + i] = 'X'

    for col in range(4):
        checked = col % 2 == 1
        box(col * cell, 0, checked)
        radio(col * cell, cell, checked)
        box(col * cell, 2 * cell, checked)
    return [''.join(r) for r in sheet]


def main():
    write_png('arrow.png', pointer(arrow('b')))
    write_png('arrow_white.png', pointer(arrow('o')))
    write_png('text.png', pointer(IBEAM))
    write_png('text_white.png', pointer(IBEAM_WHITE))
    write_png('wait.png', pointer(hourglass('c', 'b')))
    write_png('wait_white.png', pointer(hourglass('o', 'X')))
    write_png('move.png', pointer(MOVE))
    write_png('size_nwse.png', pointer(SIZE_NWSE))
    write_png('size_nesw.png', pointer(SIZE_NESW))
    write_png('size_we.png', pointer(SIZE_WE))
    write_png('size_ns.png', pointer(SIZE_NS))
    write_png('illegal.png', illegal())
    write_png('cross.png', pointer(CROSS))
    write_png('icon_info.png', round_icon('B', GLYPH_I))
    write_png('icon_question.png', round_icon('G', GLYPH_Q))
    write_png('icon_error.png', round_icon('r', GLYPH_X))
    write_png('icon_warning.png', warning_icon())

    write_png('check.png', art_image(CHECK))
    write_png('cascade.png', art_image(CASCADE))
    for name, d in (('up', 'up'), ('down', 'down'), ('left', 'left'), ('right', 'right')):
        write_png('sb_%s.png' % name, art_image(triangle(12, 12, d)))
        write_png('sb_%s_pressed.png' % name, art_image(triangle(12, 12, d, shift=1)))
        write_png('sb_%s_disabled.png' % name, art_image(triangle(12, 12, d, dotted=True)))
    write_png('dropdown.png', art_image(dropdown()))
    write_png('checksheet.png', art_image(check_sheet()))
    write_png('spin_up.png', art_image(triangle(9, 5, 'up')))
    write_png('spin_down.png', art_image(triangle(9, 5, 'down')))
    write_png('spin_left.png', art_image(triangle(5, 9, 'left')))
    write_png('spin_right.png', art_image(triangle(5, 9, 'right')))


if __name__ == '__main__':
    main()
