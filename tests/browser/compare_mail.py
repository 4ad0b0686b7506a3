#!/usr/bin/env python3
"""compare_mail.py GOT WANT: exit 0 when the mail text GOT (what the SMTP
sink received, or a stored copy of a sent message) is WANT byte for byte,
but for the two values that follow the PC's virtual clock, which moves
with how the servers' answers happen to arrive: the time of day of each
Date header line, and the 32 digits of each multipart boundary (each one
must be the same wherever the message uses it). Otherwise the lines that
differ are shown."""
import difflib
import re
import sys

DATE = re.compile(rb'^(Date: [A-Z][a-z]{2}, [ 0-9][0-9] [A-Z][a-z]{2} [0-9]{4} )'
                  rb'[0-9]{2}:[0-9]{2}:[0-9]{2}( )', re.M)
BOUNDARY = re.compile(rb'boundary="--([0-9]{32})"')


def masked(data):
    data = DATE.sub(rb'\1hh:mm:ss\2', data)
    for digits in set(BOUNDARY.findall(data)):
        data = data.replace(digits, b'd' * 32)
    return data


got, want = (masked(open(p, 'rb').read()) for p in sys.argv[1:3])
if got == want:
    sys.exit(0)
for line in difflib.unified_diff(want.decode('latin-1').splitlines(True),
                                 got.decode('latin-1').splitlines(True), 'want', 'got'):
    sys.stderr.write(ascii(line)[1:-1] + '\n')
sys.exit(1)
