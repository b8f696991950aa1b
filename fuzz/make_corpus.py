#!/usr/bin/env python3
"""Writes the seed corpus of a fuzz target from its seed list.

vsnprintf: each line of fuzz/seeds/vsnprintf.txt is a format; every format is
written once per argument layout (buffer size, switches and sixteen argument
words: pointers into the arena, small values, error pointers, a mix, and
pointers to the socket address records the target places in its arena).
sscanf: each line of fuzz/seeds/sscanf.txt is a text, a tab and a format,
written as the text, a NUL and the format.
zeduve_cs, smu_replies, soc15_power: each line of fuzz/seeds/TARGET.txt that
is not a comment is one input, written out as hexadecimal bytes.
drm_ioctl: each line of fuzz/seeds/drm_ioctl.txt is one input of requests
(the notation is described at the top of that file; lines starting with #
are comments), written as the target's request headers and records.
display_service: each line of fuzz/seeds/display_service.txt is one input of
service requests (notation at the top of that file), written the same way.
drm_thread: each line of fuzz/seeds/drm_thread.txt is one input of requests
(notation at the top of that file), written as the target's 12-byte request
headers and records.
zeduve_fw: each line of fuzz/seeds/zeduve_fw.txt is "FLAGS KIND | HEX", written
as the flags byte, the header-kind byte and the bytes.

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


def drm_pick(seed, slot):
    # The target's slot hash (pick in fuzz/drm_ioctl_fuzz.cpp).
    x = (seed ^ (slot * 0x9E3779B9)) & 0xFFFFFFFF
    x ^= x >> 16
    x = (x * 0x7FEB352D) & 0xFFFFFFFF
    x ^= x >> 15
    return x


def drm_request(text):
    head, _, record = text.partition("|")
    words = head.split()
    file, nr, direction, size, place, offset = words[:6]
    slots = {}
    for w in words[6:]:
        slot, _, rest = w.partition("=")
        cls, _, form = rest.partition("/")
        slots[int(slot)] = (int(cls), int(form or 0))
    flags, type_byte = 0, 0
    if direction.startswith("t"):
        flags, type_byte = 3 | 4, int(direction[1:], 16)
    else:
        flags = {"-": 0, "in": 1, "out": 2, "inout": 3}[direction]
    data = bytes.fromhex(record.strip())
    mask, seed = 0, 0
    if slots:
        data = data.ljust(8 * (max(slots) + 1), b"\0")
        for slot in slots:
            mask |= 1 << slot
        # The first seed whose hash gives every slot its class and form.
        while any((drm_pick(seed, s) & 15) != (c | (f << 3)) for s, (c, f) in slots.items()):
            seed += 1
    return struct.pack("<BBBBHBBHHI", 1 if file == "R" else 0, int(nr, 16), flags, type_byte,
                       int(size), int(place), int(offset), len(data), mask, seed) + data


def service_place(text):
    # "-" no buffer; "oN" class N in the other program's pages; "N" the caller's.
    if text == "-":
        return 0x10
    if text.startswith("o"):
        return 8 | int(text[1:])
    return int(text)


def service_request(text):
    head, _, record = text.partition("|")
    words = head.split()
    who, code, inp, inoff, insize, outp, outoff, outsize, count = words[:9]
    caller = int(who.rstrip("ems")) | (4 if "e" in who else 0) | (8 if "m" in who else 0) | (16 if "s" in who else 0)
    slots = {}
    for w in words[9:]:
        slot, _, rest = w.partition("=")
        cls, _, width = rest.partition("/")
        slots[int(slot)] = (service_place(cls) & 15, width == "64")
    data = bytes.fromhex(record.strip())
    mask, seed = 0, 0
    if slots:
        data = data.ljust(4 * (max(s + (2 if w else 1) for s, (c, w) in slots.items())), b"\0")
        for slot, (cls, wide) in slots.items():
            mask |= (3 if wide else 1) << slot
        # The first seed whose hash gives every field its class.
        while any((drm_pick(seed, s) & 15) != c for s, (c, w) in slots.items()):
            seed += 1
    return struct.pack("<BBBBHBBHBBHI", caller, int(code), service_place(inp), int(inoff), int(insize),
                       service_place(outp), int(outoff), int(outsize), len(data), int(count), mask, seed) + data


def thread_request(text):
    # "CODE PLACE OFFSET INPUT_SIZE | RECORD-HEX"; no pointer slots.
    head, _, record = text.partition("|")
    code, place, offset, size = (int(w) for w in head.split())
    data = bytes.fromhex(record.strip())
    return struct.pack("<BBBHBHI", code - 20, place, offset, size, len(data), 0, 0) + data


def main():
    target, seeds, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    with open(seeds, "rb") as f:
        lines = [l.rstrip(b"\n") for l in f if l.strip(b"\n")]
    n = 0
    for line in lines:
        if target in ("drm_ioctl", "display_service", "drm_thread"):
            if line.startswith(b"#"):
                continue
            request = {"drm_ioctl": drm_request, "display_service": service_request,
                       "drm_thread": thread_request}[target]
            data = b"".join(request(r) for r in line.decode().split(";"))
            with open(os.path.join(out, "seed%04d" % n), "wb") as f:
                f.write(data)
            n += 1
        elif target == "zeduve_fw":
            if line.startswith(b"#"):
                continue
            head, _, data = line.decode().partition("|")
            flags, kind = (int(w) for w in head.split())
            with open(os.path.join(out, "seed%04d" % n), "wb") as f:
                f.write(bytes([flags, kind]) + bytes.fromhex(data.strip()))
            n += 1
        elif target in ("zeduve_cs", "smu_replies", "soc15_power"):
            if line.startswith(b"#"):
                continue
            with open(os.path.join(out, "seed%04d" % n), "wb") as f:
                f.write(bytes.fromhex(line.decode()))
            n += 1
        elif target == "vsnprintf":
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
