#!/usr/bin/env python3
"""compare_png.py GOT.png WANT.png [--ignore X0,Y0,X1,Y1]...: exit 0 when
both 8-bit RGB(A) PNG files hold the same pixels (size included), but for
the rectangles ignored (X1, Y1 excluded); otherwise report the first
differences.
Decodes PNG itself (zlib and the five row filters), independently of libpng."""
import struct, sys, zlib

def read(path):
    d = open(path, 'rb').read()
    assert d[:8] == b'\x89PNG\r\n\x1a\n', path + ': not a PNG file'
    p, idat, w = 8, b'', None
    while p < len(d):
        n, t = struct.unpack('>I4s', d[p:p + 8])
        body = d[p + 8:p + 8 + n]
        if t == b'IHDR':
            w, h, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and ctype in (2, 6) and interlace == 0, path + ': 8-bit RGB(A) expected'
            bpp = 3 if ctype == 2 else 4
        elif t == b'IDAT':
            idat += body
        p += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        cur = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = cur[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1: cur[i] = (cur[i] + a) & 255
            elif f == 2: cur[i] = (cur[i] + b) & 255
            elif f == 3: cur[i] = (cur[i] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(cur[x * bpp:x * bpp + 3]) for x in range(w)])
        prev = cur
    return w, h, rows

ignored = []
args = sys.argv[3:]
while args:
    assert args[0] == '--ignore' and len(args) > 1, 'usage: GOT WANT [--ignore X0,Y0,X1,Y1]...'
    ignored.append(tuple(int(v) for v in args[1].split(',')))
    args = args[2:]
gw, gh, g = read(sys.argv[1])
ww, wh, want = read(sys.argv[2])
if (gw, gh) != (ww, wh):
    print('%s: size %dx%d, expected %dx%d' % (sys.argv[1], gw, gh, ww, wh))
    sys.exit(1)
def kept(x, y):
    return not any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in ignored)
bad = [(x, y) for y in range(gh) for x in range(gw) if g[y][x] != want[y][x] and kept(x, y)]
if bad:
    print('%s: %d pixels differ from %s' % (sys.argv[1], len(bad), sys.argv[2]))
    for x, y in bad[:10]:
        print('  (%d,%d) got %02x%02x%02x want %02x%02x%02x' % ((x, y) + g[y][x] + want[y][x]))
    sys.exit(1)
