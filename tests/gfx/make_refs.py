#!/usr/bin/env python3
"""Writes the reference pictures of the display-driver test program DRAW.EXE
from the description of its picture, independently of the drivers and of the
PC's renderer:

    make_refs.py OUTDIR

draw_vga_ref.png  640 x 480: the picture through the VGA 16-colour driver
draw_256_ref.png  640 x 480: the same through the 256-colour driver
Colours go through the DAC as the display shows them: 6 bits a component,
widened as (v << 2) | (v >> 4).
"""
import struct, sys, zlib, os

W, H = 640, 480

def write_png(path, pix):
    raw = b''.join(b'\0' + b''.join(struct.pack('>I', p)[1:] for p in pix[y * W:(y + 1) * W])
                   for y in range(H))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

VGA = [0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
       0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF]

def startup_palette():
    R = [0x00, 0x55, 0xFF, 0xAA]
    G = [0x00, 0x24, 0x49, 0x6D, 0x92, 0xFF, 0xDB, 0xB6]
    B = [0x00, 0x2B, 0x55, 0x80, 0x00, 0xFF, 0xD5, 0xAA]
    greys = [0x08, 0x0F, 0x17, 0x1F, 0x27, 0x2E, 0x7C, 0x8B, 0x46, 0x4D, 0x55, 0x5D, 0x64, 0x6C,
             0x74, 0x9B, 0x83, 0x3E, 0x93, 0x36, 0xA2, 0xAA, 0xB2, 0xB9, 0xC1, 0xCC, 0xD1, 0xD8,
             0xE0, 0xE8, 0xF0, 0xF7]
    pal = []
    for i in range(256):
        if 112 <= i < 144:
            g = greys[i - 112]
            pal.append(g << 16 | g << 8 | g)
        elif 144 <= i < 160:
            pal.append(R[i % 4] << 16 | [0x92, 0xFF, 0xDB, 0xB6][(i - 144) // 4] << 8 | 0x80)
        else:
            pal.append(R[i % 4] << 16 | G[(i // 4) % 8] << 8 | B[i // 32])
    pal[182] = 0xAAB6AA
    pal[255] = 0xFFFFFF
    return pal

POINTER_256 = [0, 3, 16, 19, 96, 99, 144, 128, 136, 2, 20, 22, 160, 162, 180, 255]

def picture(vga):
    colours = [0, 15, 12, 9, 10, 11, 13, 14, 4, 6] if vga else [0, 255, 160, 2, 20, 22, 162, 180, 96, 144]
    top = 15 if vga else 255
    s = [0] * (W * H)   # top row first; (x, y) counts y from the bottom
    def at(x, y):
        return (H - 1 - y) * W + x
    def fill(x, y, w, h, k, mix):
        c = colours[k]
        for j in range(y, y + h):
            for i in range(x, x + w):
                p = at(i, j)
                s[p] = s[p] ^ c if mix == 4 else s[p] ^ top if mix == 12 else c
    fill(0, 0, 640, 480, 1, 2)
    fill(5, 7, 100, 50, 2, 2)
    fill(77, 33, 3, 90, 3, 2)
    fill(250, 120, 131, 61, 4, 2)
    fill(255, 100, 40, 40, 5, 4)
    fill(400, 300, 97, 77, 6, 12)
    bit = lambda x, y: (3 * x + 5 * y) % 7 < 3
    for y in range(13):          # opaque at (101, 201)
        for x in range(45):
            s[at(101 + x, 201 + y)] = colours[7] if bit(x, y) else colours[8]
    for y in range(13):          # transparent at (203, 201) from column 3
        for x in range(42):
            if bit(3 + x, y):
                s[at(203 + x, 201 + y)] = colours[9]
    for y in range(30):          # the colour bitmap at (300, 50)
        for x in range(70):
            s[at(300 + x, 50 + y)] = (x + 2 * y) % 16 if vga else (7 * x + 3 * y) % 256
    old = list(s)                # (240, 110) 150 x 80 copied to (243, 108)
    for y in range(80):
        for x in range(150):
            s[at(243 + x, 108 + y)] = old[at(240 + x, 110 + y)]
    for y in range(40):          # the pointer at (500, 20)
        for x in range(40):
            if (x - 20) ** 2 + (y - 20) ** 2 < 300:
                v = (x // 5 + y // 5) % 16
                s[at(500 + x, 20 + y)] = v if vga else POINTER_256[v]
    pal = VGA if vga else startup_palette()
    def shown(rgb):
        out = 0
        for sh in (16, 8, 0):
            v = ((rgb >> sh) & 0xFF) >> 2
            out |= ((v << 2) | (v >> 4)) << sh
        return out
    lut = [shown(c) for c in pal]
    return [lut[i] for i in s]

out = sys.argv[1] if len(sys.argv) > 1 else '.'
write_png(os.path.join(out, 'draw_vga_ref.png'), picture(True))
write_png(os.path.join(out, 'draw_256_ref.png'), picture(False))
