#!/usr/bin/env python3
"""Writes the reference pictures of WINDOWS.EXE from its window layout, on
its own (no code of the window system or the drivers):

    make_refs.py OUTDIR

windows1_ref.png  the three windows as created
windows2_ref.png  after the z-order change, the move and the resize
The desktop shows colour-table entry 13 (teal); windows their id's entry.
On the VGA the colours go through the DAC: 6 bits a component, widened as
(v << 2) | (v >> 4).
"""
import os, struct, sys, zlib

W, H = 640, 480
TABLE = {1: 0x0000FF, 2: 0xFF0000, 4: 0x00FF00, 13: 0x008080}

def shown(rgb):
    out = 0
    for sh in (16, 8, 0):
        v = ((rgb >> sh) & 0xFF) >> 2
        out |= ((v << 2) | (v >> 4)) << sh
    return out

def write_png(path, pix):
    raw = b''.join(b'\0' + b''.join(struct.pack('>I', p)[1:] for p in pix[y * W:(y + 1) * W])
                   for y in range(H))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

def picture(rects):
    """rects: (x, y, w, h, colour) from the bottom of the z-order up; y
    counts from the bottom of the screen."""
    s = [shown(TABLE[13])] * (W * H)
    for x, y, w, h, c in rects:
        for j in range(max(y, 0), min(y + h, H)):
            for i in range(max(x, 0), min(x + w, W)):
                s[(H - 1 - j) * W + i] = shown(TABLE[c])
    return s

out = sys.argv[1] if len(sys.argv) > 1 else '.'
# a (red) under b (green) holding c (blue) at (20, 20) of b.
write_png(os.path.join(out, 'windows1_ref.png'),
          picture([(50, 50, 200, 150, 2), (150, 100, 200, 150, 4), (170, 120, 60, 40, 1)]))
# b moved to (300, 120) with c, a on top at (40, 60) 240 x 180.
write_png(os.path.join(out, 'windows2_ref.png'),
          picture([(300, 120, 200, 150, 4), (320, 140, 60, 40, 1), (40, 60, 240, 180, 2)]))
