#!/usr/bin/env python3
# From sentences.txt (romaji, a tab, the hiragana reading; UTF-8): the input
# script that types every sentence through the input method, and the
# readings in Shift-JIS for the program to convert on its own.
#   make_typing.py SENTENCES SCRIPT READINGS
import sys

src, script, readings = sys.argv[1:4]
pairs = []
with open(src, encoding="utf-8") as f:
    for line in f:
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        romaji, kana = line.split("\t")
        pairs.append((romaji, kana))
with open(script, "w", encoding="utf-8") as f:
    f.write("# Made by make_typing.py from sentences.txt.\n")
    f.write("wait-idle 300\nkey Alt+`\n")
    for romaji, _ in pairs:
        # Space converts, Enter accepts the conversion (the line goes to the
        # edit), the second Enter, with nothing composed, ends the line.
        f.write("type %s\nkey Space\nkey Enter\nkey Enter\n" % romaji)
    f.write("key Alt+`\ntype .\n")
with open(readings, "wb") as f:
    for _, kana in pairs:
        f.write(kana.encode("shift_jis") + b"\r\n")
