#!/usr/bin/env python3
"""Writes the reference pictures of the PC's display tests from a plain
description, independently of the PC's own renderer and font builder: the
glyphs are read straight from the shinonome PCF fonts.

    make_refs.py OUTDIR [FONTDIR]

text_ref.png   640 x 400: the text page of the text-mode tests
mode12_ref.png 640 x 480: the pattern the mode-12h test program draws
vesa101_ref.png 640 x 480: the 256-colour pattern drawn through the banks
"""
import gzip, struct, sys, zlib, os

FONTDIR = sys.argv[2] if len(sys.argv) > 2 else '/usr/share/fonts/X11/misc'

# The 16 colours of the standard palette of modes 3 and 12h.
STD = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]

def write_png(path, w, h, pix):
    raw = b''.join(b'\0' + b''.join(struct.pack('>I', p)[1:] for p in pix[y * w:(y + 1) * w]) for y in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

def read_pcf(name):
    d = gzip.open(os.path.join(FONTDIR, name)).read()
    assert d[:4] == b'\x01fcp'
    n, = struct.unpack_from('<I', d, 4)
    tables = {}
    for i in range(n):
        t, fmt, size, off = struct.unpack_from('<IIII', d, 8 + 16 * i)
        tables[t] = off
    def fmt_at(off):
        fmt, = struct.unpack_from('<I', d, off)
        return fmt, ('>' if fmt & 4 else '<')
    # metrics
    off = tables[1 << 2]; fmt, e = fmt_at(off)
    metrics = []
    if fmt & 0xffffff00 == 0x100:
        cnt, = struct.unpack_from(e + 'h', d, off + 4)
        for i in range(cnt):
            metrics.append([b - 0x80 for b in d[off + 6 + 5 * i: off + 11 + 5 * i]])
    else:
        cnt, = struct.unpack_from(e + 'i', d, off + 4)
        for i in range(cnt):
            metrics.append(list(struct.unpack_from(e + 'hhhhh', d, off + 8 + 12 * i)))
    # bitmaps
    off = tables[1 << 3]; fmt, e = fmt_at(off)
    cnt, = struct.unpack_from(e + 'i', d, off + 4)
    offs = struct.unpack_from(e + '%di' % cnt, d, off + 8)
    base = off + 8 + 4 * cnt + 16
    pad = 1 << (fmt & 3)
    assert fmt & 8, 'MSB bit order expected'
    # encodings
    off = tables[1 << 5]; fmt, e = fmt_at(off)
    min2, max2, min1, max1, _ = struct.unpack_from(e + 'hhhhh', d, off + 4)
    ncodes = (max2 - min2 + 1) * (max1 - min1 + 1)
    idx = struct.unpack_from(e + '%dH' % ncodes, d, off + 14)
    # font ascent
    acc = tables.get(1 << 8, tables.get(1 << 1))
    fmt, e = fmt_at(acc)
    ascent, = struct.unpack_from(e + 'i', d, acc + 12)
    def glyph(code, cw):
        b1, b2 = code >> 8, code & 0xff
        if not (min1 <= b1 <= max1 and min2 <= b2 <= max2):
            return None
        g = idx[(b1 - min1) * (max2 - min2 + 1) + b2 - min2]
        if g == 0xffff:
            return None
        lsb, rsb, width, asc, desc = metrics[g][:5]
        rowbytes = ((rsb - lsb + pad * 8 - 1) // (pad * 8)) * pad
        cell = [[0] * cw for _ in range(16)]
        for r in range(asc + desc):
            y = ascent - asc + r
            for c in range(rsb - lsb):
                x = lsb + c
                if 0 <= y < 16 and 0 <= x < cw and d[base + offs[g] + r * rowbytes + c // 8] & (0x80 >> (c % 8)):
                    cell[y][x] = 1
        return cell
    return glyph

latin = read_pcf('shnm8x16a.pcf.gz')   # ISO 8859-1: 20h-7Eh
kana = read_pcf('shnm8x16r.pcf.gz')    # JIS X 0201: half-width katakana
kanji = read_pcf('shnmk16.pcf.gz')     # JIS X 0208

def sjis_to_jis(s):
    s1, s2 = s >> 8, s & 0xff
    j1 = ((s1 - (0x70 if s1 <= 0x9f else 0xb0)) << 1) - (1 if s2 < 0x9f else 0)
    j2 = s2 - (0x1f if s2 < 0x7f else 0x20 if s2 < 0x9f else 0x7e)
    return j1 << 8 | j2

def text_page():
    """The test page: 80 x 25 (char, attr) cells, the same as the C++ tests'."""
    page = [[(0x20, 0x07)] * 80 for _ in range(25)]
    def put(row, col, data, attr):
        for i, b in enumerate(data):
            page[row][col + i] = (b, attr)
    put(0, 0, b'Nimbro PC text mode', 0x07)
    put(1, 2, b'ABC xyz 0123 !@#', 0x1E)
    put(2, 0, '日本語テキスト'.encode('cp932'), 0x4F)
    put(3, 10, b'\xb1\xb2\xb3', 0x0A)
    put(3, 79, b'\x93', 0x07)       # a lead byte at the end of a row stays alone
    put(4, 0, b'\xfa', 0x07)        # ... and the next row's first byte too
    for c in range(16):
        put(5, c * 2, b'X', c)
        put(5, c * 2 + 1, b' ', c << 4 if c < 8 else (c & 7) << 4)
    put(6, 4, '漢'.encode('cp932')[:1], 0x1F)
    put(6, 5, '漢'.encode('cp932')[1:], 0x2E)
    put(7, 0, b'Blink', 0xCE)       # bit 7 is blink: the background stays red
    return page

def render_text(page):
    w, h = 640, 400
    pix = [0] * (w * h)
    for row in range(25):
        col = 0
        while col < 80:
            ch, at = page[row][col]
            nxt = page[row][col + 1][0] if col < 79 else None
            lead = 0x81 <= ch <= 0x9f or 0xe0 <= ch <= 0xfc
            if lead and nxt is not None and 0x40 <= nxt <= 0xfc and nxt != 0x7f:
                g = kanji(sjis_to_jis(ch << 8 | nxt), 16)
                if g is None:
                    g = [[0] * 16 for _ in range(16)]
                for half in range(2):
                    a = page[row][col + half][1]
                    fg, bg = STD[a & 15], STD[(a >> 4) & 7]
                    for y in range(16):
                        for x in range(8):
                            pix[(row * 16 + y) * w + (col + half) * 8 + x] = fg if g[y][half * 8 + x] else bg
                col += 2
                continue
            g = None
            if 0x20 <= ch <= 0x7e:
                g = latin(ch, 8)
            elif 0xa1 <= ch <= 0xdf:
                g = kana(ch, 8)
            if g is None:
                g = [[0] * 8 for _ in range(16)]
            fg, bg = STD[at & 15], STD[(at >> 4) & 7]
            for y in range(16):
                for x in range(8):
                    pix[(row * 16 + y) * w + col * 8 + x] = fg if g[y][x] else bg
            col += 1
    return w, h, pix

def mode12_pattern():
    """The picture the mode-12h test program draws, as colour indexes."""
    w, h = 640, 480
    img = [1] * (w * h)                      # background: colour 1
    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                img[y * w + x] = c
    for i in range(16):                      # colour bars, not byte aligned
        rect(4 + 39 * i, 20, 4 + 39 * i + 39, 100, i)
    rect(100, 120, 300, 160, 14)             # set/reset fill
    for y in range(170, 180):                # two-colour pattern through the latches
        for x in range(640):
            img[y * w + x] = 12 if x % 2 == 0 else 2
    for y in range(200, 220):                # exclusive or with 0Fh
        for x in range(0, 320):
            img[y * w + x] ^= 15
    for y in range(40):                      # latch copy of a block of the bars
        for x in range(160):
            img[(300 + y) * w + 320 + x] = img[(20 + y) * w + x]
    for i in range(100):                     # diagonal line, one pixel at a time
        img[(200 + i) * w + 400 + i] = 15
    pal = list(STD)
    pal[13] = 0xFF8200                       # DAC entry 3Dh reprogrammed to 3Fh, 20h, 00h
    return w, h, [pal[c] for c in img]

def vesa101_pattern():
    """Mode 101h, 640 x 480 at 8 bits: pixel (x, y) is (x / 2 + y) mod 256,
    DAC entry i is (i / 4, (3i mod 256) / 4, (255 - i) / 4)."""
    w6 = lambda v: (v << 2) | (v >> 4)
    pal = [w6(i >> 2) << 16 | w6(((3 * i) & 255) >> 2) << 8 | w6((255 - i) >> 2) for i in range(256)]
    w, h = 640, 480
    return w, h, [pal[(x // 2 + y) & 255] for y in range(h) for x in range(w)]

out = sys.argv[1]
write_png(os.path.join(out, 'text_ref.png'), *render_text(text_page()))
write_png(os.path.join(out, 'mode12_ref.png'), *mode12_pattern())
write_png(os.path.join(out, 'vesa101_ref.png'), *vesa101_pattern())
