#!/usr/bin/env python3
# Seeds of the pointer target: the pointer resources (type 1) of a module
# that rc made. mkseeds_pointer.py MODULE OUTDIR writes OUTDIR/pointer-ID,
# each the resource's bytes behind an odd first byte (taken as they are).
import os
import struct
import sys

module, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
data = open(module, 'rb').read()
at = 0
while at + 12 <= len(data):
    kind, = struct.unpack_from('<H', data, at + 1)
    rid, = struct.unpack_from('<H', data, at + 4)
    size, = struct.unpack_from('<I', data, at + 8)
    body = data[at + 12:at + 12 + size]
    at += 12 + size
    if kind == 1:
        with open(os.path.join(out, 'pointer-%d' % rid), 'wb') as f:
            f.write(b'\x01' + body)
# The stamp the build waits for.
open(os.path.join(out, 'stamp'), 'wb').close()
