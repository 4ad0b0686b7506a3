#!/usr/bin/python3
# Writes md5_table.txt: lines "length seed digest" with the MD5 digest that
# Python's hashlib gives for the bytes the shared generator makes from the
# seed. md5_test.cpp makes the same bytes and compares.
#
#   python3 md5_table.py > md5_table.txt
#
# The generator (the test has its own copy): a 32-bit xorshift from the
# seed, x ^= x << 13; x ^= x >> 17; x ^= x << 5; each step gives the byte
# x >> 24.
import hashlib
import random


def generate(seed, length):
    x = seed
    out = bytearray(length)
    for i in range(length):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out[i] = x >> 24
    return bytes(out)


def main():
    rng = random.Random(20261228)
    lengths = [200, 0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129]
    lengths += [rng.randint(0, 5000) for _ in range(2000)]
    for length in lengths:
        seed = rng.randint(1, 0xFFFFFFFF)
        digest = hashlib.md5(generate(seed, length)).hexdigest()
        print(f"{length} {seed} {digest}")


main()
