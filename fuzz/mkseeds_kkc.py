#!/usr/bin/env python3
# Seeds of the conversion engine's fuzz targets that are not text: ".WLD"
# files (a learning dictionary and a user word list) and damage fields for
# the dictionary target. mkseeds_kkc.py OUTDIR writes OUTDIR/wld/* and
# OUTDIR/dct/*.
import os
import struct
import sys


def key(reading):
    return bytes(b - 0x80 for b in reading.encode('cp932')[1::2])


def wld(mru, groups, header=1024, mru_size=2048, desc=32):
    h = bytearray(header)
    h[0:8] = b'$LRNWRD\0'
    struct.pack_into('<HII', h, 8, header, desc, desc + 16)
    m = bytearray(mru_size)
    o = 2
    for reading, text, flag in mru:
        k, t = key(reading), text.encode('cp932')
        e = bytes([len(k) + 1]) + k + bytes([len(t) + 1]) + t + bytes([flag])
        m[o:o + len(e)] = e
        o += len(e)
    struct.pack_into('<H', m, 0, o)
    block = 1024
    d = bytearray(block)
    p = 2
    for reading, words in groups:
        k = key(reading)
        d[p] = len(k) + 1
        d[p + 1:p + 1 + len(k)] = k
        at = p + 1 + len(k)
        q = at + 2
        for text, classes in words:
            t = text.encode('cp932')
            w = bytes([len(t) + 1]) + t + bytes([len(classes)]) + bytes(classes)
            d[q:q + len(w)] = w
            q += len(w)
        struct.pack_into('<H', d, at, q - at)
        p = q
    struct.pack_into('<H', d, 0, p)
    x = bytearray(64)
    last = key(groups[-1][0]) if groups else b'\x7f'
    x[5] = len(last) + 1
    x[6:6 + len(last)] = last
    x[6 + len(last)] = 0
    struct.pack_into('<H', x, 0, 7 + len(last))
    mru_off = header
    index_off = mru_off + mru_size
    data_off = index_off + 64
    struct.pack_into('<IHB', h, desc, mru_off, mru_size, 1)
    struct.pack_into('<IHIH', h, desc + 16, index_off, 64, data_off, block)
    return bytes(h + m + x + d)


out = sys.argv[1]
os.makedirs(out + '/wld', exist_ok=True)
os.makedirs(out + '/dct', exist_ok=True)
both = wld([('かんじ', '漢字', 0), ('かんじ', '幹じ', 1), ('かく', '書', 1)],
           [('にんぶろ', [('ニンブロ', [1, 5, 12]), ('忍風', [2])]), ('かんじ', [('感字', [1])])],
           mru_size=256)
open(out + '/wld/both.wld', 'wb').write(both)
open(out + '/wld/empty.wld', 'wb').write(wld([], [], mru_size=64))
open(out + '/wld/large.wld', 'wb').write(wld([('きしゃ', '汽車', 1)], [], header=2048, mru_size=128,
                                              desc=1500)[:4096])
readings = b'/'.join(r.encode('cp932') for r in ['かんじ', 'き', 'がっこう', 'きしゃ', 'たかい'])
# Damage to the INDEX header, a section offset and the first POLY bytes.
damage = bytes([0x90, 0, 0, 40, 0x81, 0, 0, 0xD0, 0x00, 0x20, 0, 0x7F, 0x02, 0x20, 0, 0])
open(out + '/dct/damage', 'wb').write(b'|' + readings + b'|' + damage + b'|')
open(out + '/dct/cut', 'wb').write(b'|' + readings + b'||' + bytes([0x80, 0x21, 0]))
