#!/usr/bin/env python3
"""Writes the seed corpus of a fuzz target from its seed list.

vsnprintf: each line of fuzz/seeds/vsnprintf.txt is a format; every format is
written once per argument layout (buffer size, switches and sixteen argument
words: pointers into the arena, small values, error pointers, a mix, and
pointers to the socket address records the target places in its arena).
sscanf: each line of fuzz/seeds/sscanf.txt is a text, a tab and a format,
written as the text, a NUL and the format.

Usage: make_corpus.py TARGET SEED_LIST OUT_DIR
"""
import os
import struct
import sys


def word(kind, i):
    # The low two bits choose what the argument becomes (see the target).
    if kind == "pointer":
        return ((i * 97 + 5) << 2) | 0
    if kind == "small":
        return ((i * 7 + 1) << 2) | 2
    if kind == "error":
        return ((i % 12) << 2) | 3  # -1 .. -12: names the error table knows
    if kind == "records":
        return ((0x100, 0x140, 0x180)[i % 3] << 2) | 0  # the target's socket address records
    return word(("pointer", "small", "error", "pointer")[i % 4], i)


LAYOUTS = [  # (buffer size, switches, argument kind)
    (255, 1, "pointer"),
    (16, 0, "small"),
    (0, 1, "error"),
    (40, 0, "mixed"),
    (128, 0, "records"),
]


def main():
    target, seeds, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    with open(seeds, "rb") as f:
        lines = [l.rstrip(b"\n") for l in f if l.strip(b"\n")]
    n = 0
    for line in lines:
        if target == "vsnprintf":
            for size, switches, kind in LAYOUTS:
                head = bytes([size, switches]) + b"".join(struct.pack("<I", word(kind, i)) for i in range(16))
                data = head + line
                with open(os.path.join(out, "seed%04d" % n), "wb") as f:
                    f.write(data)
                n += 1
        else:
            text, _, fmt = line.partition(b"\t")
            with open(os.path.join(out, "seed%04d" % n), "wb") as f:
                f.write(text + b"\0" + fmt)
            n += 1
    print("%s: %d seed inputs" % (target, n))


if __name__ == "__main__":
    main()
