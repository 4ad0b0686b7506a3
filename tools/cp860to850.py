#!/usr/bin/env python3
"""Code page 860 keys for a program on code page 850: for every byte, the
850 code of the same character, FFh when 850 lacks it. Derived from Python's
codecs and, where the iconv program is installed, checked against iconv's.

  cp860to850.py            prints the table as a C header
  cp860to850.py --check F  exits 1 when header F holds another table
"""
import shutil
import subprocess
import sys


def python_table():
    out = []
    for b in range(256):
        ch = bytes([b]).decode("cp860")
        try:
            out.append(ch.encode("cp850")[0])
        except UnicodeEncodeError:
            out.append(0xFF)
    return out


def iconv_table():
    if not shutil.which("iconv"):
        return None
    out = []
    for b in range(256):
        r = subprocess.run(["iconv", "-f", "CP860", "-t", "CP850"], input=bytes([b]),
                           capture_output=True)
        out.append(r.stdout[0] if r.returncode == 0 and len(r.stdout) == 1 else 0xFF)
    return out


def header(table):
    lines = ["// Made by tools/cp860to850.py from Python's CP860 and CP850 codecs: the",
             "// code page 850 code of each code page 860 character, FFh when 850 lacks it.",
             "#pragma once",
             "#include <stdint.h>",
             "",
             "// clang-format off",
             "static const uint8_t kCp860To850Oracle[256] = {"]
    for row in range(0, 256, 12):
        lines.append("    " + " ".join("0x%02X," % v for v in table[row:row + 12]))
    lines.append("};")
    lines.append("// clang-format on")
    return "\n".join(lines) + "\n"


def main():
    table = python_table()
    other = iconv_table()
    if other is not None and other != table:
        diff = [hex(b) for b in range(256) if other[b] != table[b]]
        print("iconv and Python disagree at " + " ".join(diff), file=sys.stderr)
        return 1
    text = header(table)
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2]) as f:
            if f.read() != text:
                print(sys.argv[2] + " is not the table this script makes", file=sys.stderr)
                return 1
        return 0
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
