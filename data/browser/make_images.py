#!/usr/bin/env python3
"""Draws the browser's pictures.

Run it in this folder after changing a picture and commit what it writes:
  images/*.png  the message module's bitmaps and pointers (NQRESUS.rc and
                NQRESJP.rc name them): the twelve toolbar buttons, the fifteen
                frames of the busy animation, the page view's image
                placeholders and its three pointers;
  html/*.gif    the pictures of the about page, installed in C:\\NIMBRO\\html.
Everything is drawn here from lines, boxes and discs; the GIF files are
written by the small encoder below.
"""
import math
import os
import struct
import zlib

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
GREY = (128, 128, 128, 255)
LIGHT = (192, 192, 192, 255)
NAVY = (0, 0, 128, 255)
BLUE = (0, 0, 255, 255)
RED = (255, 0, 0, 255)
MAROON = (128, 0, 0, 255)
GREEN = (0, 128, 0, 255)
LIME = (0, 255, 0, 255)
YELLOW = (255, 255, 0, 255)
OLIVE = (128, 128, 0, 255)
CYAN = (0, 255, 255, 255)
TEAL = (0, 128, 128, 255)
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


class Canvas:
    def __init__(self, w, h, ground=CLEAR):
        self.w, self.h = w, h
        self.px = [[ground] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def box(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            for dx in range(width):
                for dy in range(width):
                    self.put(int(round(x)) + dx - width // 2, int(round(y)) + dy - width // 2, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ring(self, cx, cy, r0, r1, c, a0=0, a1=360):
        for y in range(int(cy - r1) - 1, int(cy + r1) + 2):
            for x in range(int(cx - r1) - 1, int(cx + r1) + 2):
                d = (x - cx) ** 2 + (y - cy) ** 2
                a = math.degrees(math.atan2(cy - y, x - cx)) % 360
                if r0 * r0 <= d <= r1 * r1 and a0 <= a <= a1:
                    self.put(x, y, c)

    def polygon(self, points, c):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            xs = []
            for i in range(len(points)):
                (xa, ya), (xb, yb) = points[i], points[(i + 1) % len(points)]
                if (ya <= y + 0.5 < yb) or (yb <= y + 0.5 < ya):
                    xs.append(xa + (y + 0.5 - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for k in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[k] - 0.5)), int(math.floor(xs[k + 1] - 0.5)) + 1):
                    self.put(x, y, c)

    def save(self, name):
        write_png(name, self.px)


# ---- toolbar buttons: 48 x 36, in menu-bar order 1000 .. 1110 ----

TW, TH = 48, 36


def button():
    return Canvas(TW, TH, LIGHT)


def arrow_left(c, colour):
    c.polygon([(10, 18), (22, 7), (22, 13), (37, 13), (37, 23), (22, 23), (22, 29)], colour)
    c.line(10, 18, 22, 29, BLACK)
    c.line(10, 18, 22, 7, BLACK)


def tb_help():
    c = button()
    c.disc(24, 18, 13, BLUE)
    c.ring(24, 18, 12, 14, NAVY)
    # A question mark in white.
    c.ring(24, 14, 3, 6, WHITE, 300, 360)
    c.ring(24, 14, 3, 6, WHITE, 0, 200)
    c.box(23, 17, 26, 22, WHITE)
    c.box(23, 25, 26, 28, WHITE)
    return c


def tb_back():
    c = button()
    arrow_left(c, GREEN)
    return c


def tb_forward():
    c = tb_back()
    c.px = [list(reversed(row)) for row in c.px]
    return c


def tb_home():
    c = button()
    c.polygon([(24, 5), (39, 18), (9, 18)], RED)
    c.line(24, 5, 39, 18, MAROON)
    c.line(24, 5, 9, 18, MAROON)
    c.box(13, 18, 35, 31, YELLOW)
    c.frame(13, 18, 35, 31, BLACK)
    c.box(21, 23, 27, 31, MAROON)
    return c


def tb_reload():
    c = button()
    c.ring(24, 18, 8, 12, GREEN, 40, 330)
    c.polygon([(30, 4), (40, 12), (28, 15)], GREEN)
    return c


def tb_quicklist():
    c = button()
    pts = []
    for i in range(10):
        r = 13 if i % 2 == 0 else 6
        a = math.radians(90 + 36 * i)
        pts.append((24 + r * math.cos(a), 19 - r * math.sin(a)))
    c.polygon(pts, YELLOW)
    for i in range(10):
        c.line(int(pts[i][0]), int(pts[i][1]), int(pts[(i + 1) % 10][0]),
               int(pts[(i + 1) % 10][1]), OLIVE)
    return c


def tb_file():
    c = button()
    c.box(9, 10, 21, 13, OLIVE)
    c.box(9, 13, 38, 30, YELLOW)
    c.frame(9, 13, 38, 30, OLIVE)
    # A magnifier over the folder: open, save and find.
    c.ring(31, 21, 4, 6, BLACK)
    c.line(35, 26, 40, 31, BLACK, 2)
    return c


def tb_stop():
    c = button()
    pts = [(24 + 13 * math.cos(math.radians(22.5 + 45 * i)),
            18 - 13 * math.sin(math.radians(22.5 + 45 * i))) for i in range(8)]
    c.polygon(pts, RED)
    c.box(15, 16, 33, 20, WHITE)
    return c


def tb_mail():
    c = button()
    c.box(9, 10, 38, 28, WHITE)
    c.frame(9, 10, 38, 28, BLACK)
    c.line(9, 10, 24, 21, BLACK)
    c.line(38, 10, 24, 21, BLACK)
    return c


def tb_dialup():
    c = button()
    # Two plugs meeting.
    c.box(6, 15, 18, 21, GREY)
    c.box(18, 16, 22, 17, BLACK)
    c.box(18, 19, 22, 20, BLACK)
    c.box(27, 15, 41, 21, GREY)
    c.box(25, 14, 27, 22, BLACK)
    c.line(2, 18, 6, 18, BLACK, 2)
    c.line(41, 18, 46, 18, BLACK, 2)
    return c


def tb_settings():
    c = button()
    for i in range(8):
        a = math.radians(45 * i)
        c.disc(24 + 10 * math.cos(a), 18 - 10 * math.sin(a), 3, GREY)
    c.disc(24, 18, 9, GREY)
    c.disc(24, 18, 4, LIGHT)
    return c


def tb_exit():
    c = button()
    c.box(14, 6, 30, 31, MAROON)
    c.frame(14, 6, 30, 31, BLACK)
    c.polygon([(14, 6), (24, 10), (24, 34), (14, 31)], OLIVE)
    c.disc(21, 20, 1.5, YELLOW)
    c.line(32, 18, 42, 18, RED, 2)
    c.polygon([(38, 13), (44, 18), (38, 23)], RED)
    return c


TOOLBAR = [tb_help, tb_back, tb_forward, tb_home, tb_reload, tb_quicklist, tb_file, tb_stop,
           tb_mail, tb_dialup, tb_settings, tb_exit]


# ---- busy animation: 15 frames of 40 x 40 (the field is twice the start
# character height of 18, plus 4), a globe with turning meridians ----

def anim_frame(i):
    c = Canvas(40, 40, WHITE)
    c.disc(20, 20, 16, BLUE)
    # Meridians that move round with the frame number.
    for k in range(3):
        phase = (i / 15.0 + k / 3.0) % 1.0
        x = 20 + 16 * math.cos(math.pi * phase)
        for y in range(4, 37):
            dy = (y - 20) / 16.0
            if abs(dy) <= 1:
                s = math.sqrt(1 - dy * dy)
                c.put(int(round(20 + (x - 20) * s)), y, CYAN)
    c.line(4, 20, 36, 20, CYAN)
    c.ring(20, 20, 16, 17.5, NAVY)
    # A dot that runs round the globe.
    a = 2 * math.pi * i / 15
    c.disc(20 + 18 * math.cos(a), 20 - 18 * math.sin(a), 1.5, RED)
    return c


# ---- the page view's image placeholders ----

def picture_frame():
    c = Canvas(20, 20, WHITE)
    c.frame(0, 0, 19, 19, GREY)
    c.frame(1, 1, 18, 18, BLACK)
    return c


def placeholder_loading():
    c = picture_frame()
    c.disc(7, 7, 3, YELLOW)
    c.polygon([(3, 17), (10, 9), (17, 17)], GREEN)
    return c


def placeholder_broken():
    c = picture_frame()
    c.line(4, 4, 15, 15, RED, 2)
    c.line(15, 4, 4, 15, RED, 2)
    return c


def placeholder_image():
    c = picture_frame()
    c.box(4, 4, 15, 15, LIGHT)
    c.polygon([(4, 15), (9, 9), (15, 15)], TEAL)
    return c


# ---- pointers (40 x 40): frame edges up/down and left/right, a hand ----

def pointer_ns():
    c = Canvas(40, 40)
    c.polygon([(8, 0), (15, 7), (1, 7)], BLACK)
    c.box(7, 7, 9, 24, BLACK)
    c.polygon([(8, 31), (15, 24), (1, 24)], BLACK)
    c.box(3, 15, 13, 16, BLACK)
    return c


def pointer_we():
    c = Canvas(40, 40)
    c.polygon([(0, 8), (7, 1), (7, 15)], BLACK)
    c.box(7, 7, 24, 9, BLACK)
    c.polygon([(31, 8), (24, 1), (24, 15)], BLACK)
    c.box(15, 3, 16, 13, BLACK)
    return c


HAND = [
    "....XX..........",
    "...XooX.........",
    "...XooX.........",
    "...XooX.........",
    "...XooXXX.......",
    "...XooXooXXX....",
    "...XooXooXooXX..",
    "XX.XooXooXooXoX.",
    "XoXXooooooooXoX.",
    "XooXoooooooooooX",
    ".XoXoooooooooooX",
    ".XoooooooooooooX",
    "..XooooooooooooX",
    "..XoooooooooooX.",
    "...XooooooooooX.",
    "...XoooooooooX..",
    "....XooooooooX..",
    "....XXXXXXXXXX..",
]


def pointer_hand():
    c = Canvas(40, 40)
    for y, row in enumerate(HAND):
        for x, ch in enumerate(row):
            if ch == 'X':
                c.put(x, y, BLACK)
            elif ch == 'o':
                c.put(x, y, WHITE)
    return c


# ---- GIF files of the about page ----

def write_gif(name, canvas, palette):
    """Writes the canvas as a GIF87a file with the palette's colours (at most
    256). The LZW stream sends a clear code before the table would grow past
    9-bit codes, which keeps the encoder simple and the file valid."""
    index = {colour: i for i, colour in enumerate(palette)}
    size = 1
    while (1 << size) < len(palette):
        size += 1
    size = max(size, 2)
    table_bits = size
    colours = 1 << table_bits
    min_code = size
    clear, end = 1 << min_code, (1 << min_code) + 1
    w, h = canvas.w, canvas.h
    pixels = [index[canvas.px[y][x]] for y in range(h) for x in range(w)]
    code_size = min_code + 1
    codes = [clear]
    # Plain codes only: after (1 << code_size) - (1 << min_code) - 2 of them
    # the decoder's table would need a wider code, so clear before that.
    room = (1 << code_size) - (1 << min_code) - 3
    n = 0
    for p in pixels:
        if n == room:
            codes.append(clear)
            n = 0
        codes.append(p)
        n += 1
    codes.append(end)
    bits, nbits, data = 0, 0, bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += code_size
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    out = bytearray(b'GIF87a')
    out += struct.pack('<HHBBB', w, h, 0x80 | (table_bits - 1) << 4 | (table_bits - 1), 0, 0)
    for i in range(colours):
        r, g, b, _ = palette[i] if i < len(palette) else BLACK
        out += bytes((r, g, b))
    out += b',' + struct.pack('<HHHHB', 0, 0, w, h, 0)
    out.append(min_code)
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out.append(len(block))
        out += block
    out += b'\0;'
    with open(name, 'wb') as f:
        f.write(out)


GIF_PALETTE = [WHITE, BLACK, NAVY, BLUE, CYAN, RED, YELLOW, GREEN, GREY, LIGHT, MAROON, TEAL,
               OLIVE, LIME, (255, 0, 255, 255), (128, 0, 128, 255)]


def about_logo():
    c = Canvas(120, 120, WHITE)
    c.disc(60, 60, 50, BLUE)
    for k in range(5):
        phase = k / 5.0
        for y in range(10, 111):
            dy = (y - 60) / 50.0
            if abs(dy) <= 1:
                s = math.sqrt(1 - dy * dy)
                c.put(int(round(60 + 50 * math.cos(math.pi * phase) * s)), y, CYAN)
    for y in (35, 60, 85):
        dy = (y - 60) / 50.0
        half = 50 * math.sqrt(1 - dy * dy)
        c.line(int(60 - half), y, int(60 + half), y, CYAN)
    c.ring(60, 60, 50, 53, NAVY)
    # A cloud drifting in front of the globe.
    for cx, cy, r in ((40, 90, 14), (58, 84, 18), (78, 90, 14), (60, 96, 12)):
        c.disc(cx, cy, r, WHITE)
    c.ring(58, 84, 17, 18, LIGHT, 20, 160)
    return c


# Capital letters and a few signs, five columns by seven rows, for the
# about page's title lines.
LETTERS = {
    'A': ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    'B': ['11110', '10001', '10001', '11110', '10001', '10001', '11110'],
    'C': ['01110', '10001', '10000', '10000', '10000', '10001', '01110'],
    'D': ['11110', '10001', '10001', '10001', '10001', '10001', '11110'],
    'E': ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
    'F': ['11111', '10000', '10000', '11110', '10000', '10000', '10000'],
    'I': ['01110', '00100', '00100', '00100', '00100', '00100', '01110'],
    'M': ['10001', '11011', '10101', '10101', '10001', '10001', '10001'],
    'N': ['10001', '11001', '10101', '10011', '10001', '10001', '10001'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'U': ['10001', '10001', '10001', '10001', '10001', '10001', '01110'],
    'W': ['10001', '10001', '10001', '10101', '10101', '11011', '10001'],
    ' ': ['00000'] * 7,
}


def title_text(text, scale, face, shade):
    """One title line: the text in block letters of the given scale with a
    shadow one step down and right, on white, a rule under it."""
    w = len(text) * 6 * scale + 2 * scale + 8
    h = 7 * scale + 2 * scale + 10
    c = Canvas(w, h, WHITE)
    for pass_, colour, off in ((0, shade, scale // 2 or 1), (1, face, 0)):
        for i, ch in enumerate(text):
            rows = LETTERS[ch]
            for y, row in enumerate(rows):
                for x, bit in enumerate(row):
                    if bit == '1':
                        x0 = 4 + (i * 6 + x) * scale + off
                        y0 = 3 + y * scale + off
                        c.box(x0, y0, x0 + scale - 1, y0 + scale - 1, colour)
    c.line(0, h - 3, w - 1, h - 3, NAVY, 2)
    return c


def main():
    os.makedirs('images', exist_ok=True)
    os.makedirs('html', exist_ok=True)
    for i, draw in enumerate(TOOLBAR):
        draw().save('images/tb%04d.png' % (1000 + 10 * i))
    for i in range(15):
        anim_frame(i).save('images/anim%03d.png' % (631 + i))
    placeholder_loading().save('images/img105.png')
    placeholder_broken().save('images/img106.png')
    placeholder_image().save('images/img107.png')
    pointer_ns().save('images/ptr103.png')
    pointer_we().save('images/ptr104.png')
    pointer_hand().save('images/ptr112.png')
    write_gif('html/nimbro.gif', about_logo(), GIF_PALETTE)
    write_gif('html/nqtitle1.gif', title_text('NIMBRO', 6, BLUE, CYAN), GIF_PALETTE)
    write_gif('html/nqtitle2.gif', title_text('WWW BROWSER', 3, GREEN, LIME), GIF_PALETTE)
    write_gif('html/nqtitle3.gif', title_text('FOR DOS', 3, RED, YELLOW), GIF_PALETTE)

if __name__ == '__main__':
    main()
