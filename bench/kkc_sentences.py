#!/usr/bin/env python3
"""Test sentences for the conversion accuracy benchmark.

Takes Japanese sentences from the manual pages of Debian's manpages-ja,
splits them into clauses and readings with mecab (its readings are those of
`mecab -Oyomi`, here taken morpheme by morpheme), and writes one line per
sentence: text, reading, clause texts and clause readings ("|"-separated),
all UTF-8, tab-separated.

    kkc_sentences.py OUT.tsv [COUNT]
"""
import glob
import gzip
import hashlib
import re
import subprocess
import sys

JAPANESE = re.compile(r"^[\u3041-\u3093\u30a1-\u30f6\u30fc\u4e00-\u9fff\u3005\u3001]+$")


def sentences():
    seen = set()
    for path in sorted(glob.glob("/usr/share/man/ja/man*/*.gz")):
        try:
            text = gzip.open(path, "rb").read().decode("utf-8", "replace")
        except OSError:
            continue
        body = []
        for line in text.split("\n"):
            if line.startswith((".", "'")):
                continue
            line = re.sub(r"\\f[BIRP]|\\f\(..|\\&|\\-|\\\(..|\\.", "", line)
            body.append(line.strip())
        for s in re.split(r"[。．]", "".join(body)):
            s = s.strip("、")
            if 8 <= len(s) <= 40 and JAPANESE.match(s) and s not in seen:
                seen.add(s)
                yield s


def hira(kata):
    return "".join(chr(ord(c) - 0x60) if "\u30a1" <= c <= "\u30f6" else c for c in kata)


# Morphemes that stay in the clause of the morpheme before them.
def attaches(features):
    pos, sub = features[0], features[1]
    if pos in ("助詞", "助動詞"):
        return True
    if pos == "名詞" and sub in ("接尾", "非自立"):
        return True
    if pos in ("動詞", "形容詞") and sub in ("非自立", "接尾"):
        return True
    return pos == "記号"


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    pool = sorted(sentences(), key=lambda s: hashlib.sha1(s.encode()).hexdigest())
    mecab = subprocess.run(["mecab"], input="\n".join(pool) + "\n", capture_output=True,
                           text=True, check=True).stdout
    results, clauses, ok = [], [], True
    lines = iter(mecab.split("\n"))
    for s in pool:
        clauses, ok = [], True
        for line in lines:
            if line == "EOS":
                break
            surface, _, feat = line.partition("\t")
            f = feat.split(",")
            reading = f[7] if len(f) > 7 and f[7] != "*" else surface
            reading = hira(reading)
            if not re.match(r"^[\u3041-\u3093\u30fc\u3001]+$", reading):
                ok = False
            if clauses and attaches(f):
                clauses[-1][0] += surface
                clauses[-1][1] += reading
            else:
                clauses.append([surface, reading])
        if ok and clauses and len(results) < count:
            text = "".join(c[0] for c in clauses)
            results.append("\t".join([text, "".join(c[1] for c in clauses),
                                      "|".join(c[0] for c in clauses),
                                      "|".join(c[1] for c in clauses)]))
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(results) + "\n")
    print(f"kkc_sentences: {len(results)} sentences", file=sys.stderr)


if __name__ == "__main__":
    main()
