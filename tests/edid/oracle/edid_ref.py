#!/usr/bin/env python3
"""Writes the reference listings of the test displays (../data/displays/).

A small EDID decoder of our own, written from the byte layouts of the base
block, the CTA-861 extension and the DisplayID section, apart from the
driver's parser.  It reads the bytes of each listing (the fixture's EDID,
kept at the top of the file) and writes the listing again below them: the
timings each block names (with their section), the base block's fields and
the sink information the display tests compare with what the driver
parsed.  Timings named by a standard (DMT ids, CTA VICs) come from the
small table below, written from the timing standards for the timings the
test displays use and a few more the timing-table tests check
(../data/standard_timings.txt); an unknown one stops the script.

Run by hand after a change of a test display: the listings are committed.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "drm_modes", "oracle"))
from timings_ref import cvt  # noqa: E402  the CVT model of the timing tests
DISPLAYS = os.path.join(HERE, "..", "data", "displays")
MARK = "EDID bytes:"

# Standard timings used by the test displays:
#   name: (clock kHz, h active, h front, h sync, h back, v active, v front,
#          v sync, v back, h positive, v positive, interlaced)
STD = {
    "DMT 0x04": (25175, 640, 16, 96, 48, 480, 10, 2, 33, False, False, False),
    "DMT 0x09": (40000, 800, 40, 128, 88, 600, 1, 4, 23, True, True, False),
    "DMT 0x10": (65000, 1024, 24, 136, 160, 768, 3, 6, 29, False, False, False),
    "DMT 0x23": (108000, 1280, 48, 112, 248, 1024, 1, 3, 38, True, True, False),
    "DMT 0x2e": (88750, 1440, 48, 32, 80, 900, 3, 6, 17, True, False, False),
    "DMT 0x3a": (146250, 1680, 104, 176, 280, 1050, 3, 6, 30, False, True, False),
    "DMT 0x45": (193250, 1920, 136, 200, 336, 1200, 3, 6, 36, False, True, False),
    "DMT 0x52": (148500, 1920, 88, 44, 148, 1080, 4, 5, 36, True, True, False),
    "DMT 0x55": (74250, 1280, 110, 40, 220, 720, 5, 5, 20, True, True, False),
    "DMT 0x01": (31500, 640, 32, 64, 96, 350, 32, 3, 60, True, False, False),
    "DMT 0x58": (556188, 4096, 8, 32, 40, 2160, 48, 8, 6, True, False, False),
    "DMT 0x43": (356500, 1856, 48, 32, 80, 1392, 3, 4, 75, True, False, False),
    "DMT 0x4b": (380500, 1920, 48, 32, 80, 1440, 3, 4, 78, True, False, False),
    "HDMI VIC 1": (297000, 3840, 176, 88, 296, 2160, 8, 10, 72, True, True, False),
    "HDMI VIC 2": (297000, 3840, 1056, 88, 296, 2160, 8, 10, 72, True, True, False),
    "HDMI VIC 3": (297000, 3840, 1276, 88, 296, 2160, 8, 10, 72, True, True, False),
    "HDMI VIC 4": (297000, 4096, 1020, 88, 296, 2160, 8, 10, 72, True, True, False),
    "VIC 2": (27000, 720, 16, 62, 60, 480, 9, 6, 30, False, False, False),
    "VIC 3": (27000, 720, 16, 62, 60, 480, 9, 6, 30, False, False, False),
    "VIC 4": (74250, 1280, 110, 40, 220, 720, 5, 5, 20, True, True, False),
    "VIC 16": (148500, 1920, 88, 44, 148, 1080, 4, 5, 36, True, True, False),
    "VIC 19": (74250, 1280, 440, 40, 220, 720, 5, 5, 20, True, True, False),
    "VIC 31": (148500, 1920, 528, 44, 148, 1080, 4, 5, 36, True, True, False),
    "VIC 93": (297000, 3840, 1276, 88, 296, 2160, 8, 10, 72, True, True, False),
    "VIC 94": (297000, 3840, 1056, 88, 296, 2160, 8, 10, 72, True, True, False),
    "VIC 95": (297000, 3840, 176, 88, 296, 2160, 8, 10, 72, True, True, False),
    "VIC 96": (594000, 3840, 1056, 88, 296, 2160, 8, 10, 72, True, True, False),
    "VIC 97": (594000, 3840, 176, 88, 296, 2160, 8, 10, 72, True, True, False),
}
# Picture aspect of the CTA and HDMI formats above (the pixel grid's own
# ratio for DMT ids).
PICTURE_ASPECT = {"VIC 2": "4:3", "HDMI VIC 4": "256:135"}

# Established timings I and II (byte 0x23 bit 7 first) and III (byte 6 bit
# 7 first), as (width, height, refresh, reduced blanking); DMT ids of those
# the displays set.
EST12 = [(720, 400, 70), (720, 400, 88), (640, 480, 60), (640, 480, 67), (640, 480, 72), (640, 480, 75),
         (800, 600, 56), (800, 600, 60), (800, 600, 72), (800, 600, 75), (832, 624, 75), (1024, 768, 87),
         (1024, 768, 60), (1024, 768, 70), (1024, 768, 75), (1280, 1024, 75), (1152, 870, 75)]
EST3 = [(640, 350, 85, 0), (640, 400, 85, 0), (720, 400, 85, 0), (640, 480, 85, 0), (848, 480, 60, 0),
        (800, 600, 85, 0), (1024, 768, 85, 0), (1152, 864, 75, 0), (1280, 768, 60, 1), (1280, 768, 60, 0),
        (1280, 768, 75, 0), (1280, 768, 85, 0), (1280, 960, 60, 0), (1280, 960, 85, 0), (1280, 1024, 60, 0),
        (1280, 1024, 85, 0), (1360, 768, 60, 0), (1440, 900, 60, 1), (1440, 900, 60, 0), (1440, 900, 75, 0),
        (1440, 900, 85, 0), (1400, 1050, 60, 1), (1400, 1050, 60, 0), (1400, 1050, 75, 0), (1400, 1050, 85, 0),
        (1680, 1050, 60, 1), (1680, 1050, 60, 0), (1680, 1050, 75, 0), (1680, 1050, 85, 0), (1600, 1200, 60, 0),
        (1600, 1200, 65, 0), (1600, 1200, 70, 0), (1600, 1200, 75, 0), (1600, 1200, 85, 0), (1792, 1344, 60, 0),
        (1792, 1344, 75, 0), (1856, 1392, 60, 0), (1856, 1392, 75, 0), (1920, 1200, 60, 1), (1920, 1200, 60, 0),
        (1920, 1200, 75, 0), (1920, 1200, 85, 0), (1920, 1440, 60, 0), (1920, 1440, 75, 0)]
DMT_IDS = {(640, 480, 60, 0): "DMT 0x04", (800, 600, 60, 0): "DMT 0x09", (1024, 768, 60, 0): "DMT 0x10",
           (1280, 1024, 60, 0): "DMT 0x23", (1440, 900, 60, 1): "DMT 0x2e", (1680, 1050, 60, 0): "DMT 0x3a",
           (1920, 1200, 60, 0): "DMT 0x45", (1920, 1080, 60, 0): "DMT 0x52", (1280, 720, 60, 0): "DMT 0x55"}


def aspect(w, h):
    g = math.gcd(w, h)
    return "%d:%d" % (w // g, h // g)


def line(kind, clock, w, h, ht, vt, interlaced=False, extra="", picture=None):
    hz = clock * 1000.0 / (ht * vt) * (2 if interlaced else 1)
    return "%s: %dx%d%s %.6f Hz %s %.3f kHz %.6f MHz%s" % (kind, w, h, "i" if interlaced else "", hz,
                                                           picture or aspect(w, h), clock / ht, clock / 1000.0, extra)


def named(kind, indent, out):
    if kind not in STD:
        sys.exit("no standard timing for %s" % kind)
    c, w, hf, hs, hb, h, vf, vs, vb, hp, vp, il = STD[kind]
    pa = PICTURE_ASPECT.get(kind, "16:9" if "VIC" in kind else None)
    out.append(indent + line(kind, c, w, h, w + hf + hs + hb, h + vf + vs + vb, il, picture=pa))
    porches(indent, hf, hs, hb, hp, vf, vs, vb, vp, out)


def porches(indent, hf, hs, hb, hp, vf, vs, vb, vp, out, hborder=0, vborder=0):
    out.append(indent + "  Hfront %d Hsync %d Hback %d Hpol %s%s" % (hf, hs, hb, "P" if hp else "N",
                                                                   " Hborder %d" % hborder if hborder else ""))
    out.append(indent + "  Vfront %d Vsync %d Vback %d Vpol %s%s" % (vf, vs, vb, "P" if vp else "N",
                                                                   " Vborder %d" % vborder if vborder else ""))


def dtd(d, n, indent, out):
    clock = (d[0] | d[1] << 8) * 10
    ha, hbl = d[2] | (d[4] >> 4) << 8, d[3] | (d[4] & 0xF) << 8
    va, vbl = d[5] | (d[7] >> 4) << 8, d[6] | (d[7] & 0xF) << 8
    hf, hs = d[8] | (d[11] >> 6 & 3) << 8, d[9] | (d[11] >> 4 & 3) << 8
    vf, vs = (d[10] >> 4) | (d[11] >> 2 & 3) << 4, (d[10] & 0xF) | (d[11] & 3) << 4
    il = bool(d[17] & 0x80)
    digital_separate = (d[17] >> 3 & 3) == 3
    vp = digital_separate and bool(d[17] & 4)
    hp = bool(d[17] & 2)
    lines = 2 * (va + vbl) + 1 if il else va + vbl
    height = 2 * va if il else va
    out.append(indent + line("DTD %d" % n, clock, ha, height, ha + hbl, lines, il))
    porches(indent, hf, hs, hbl - hf - hs, hp, vf, vs, vbl - vf - vs, vp, out)


def decode(b):
    out = []
    rev = b[0x13]
    digital = bool(b[0x14] & 0x80)
    out.append("Block 0, base block:")
    out.append("  Version %d.%d" % (b[0x12], rev))
    if digital and rev >= 4:
        depth = (b[0x14] >> 4) & 7
        if 1 <= depth <= 6:
            out.append("  Bits per primary color channel: %d" % (4 + 2 * depth))
    out.append("  Maximum image size: %d cm x %d cm" % (b[0x15], b[0x16]))
    if digital and rev >= 4:
        enc = (b[0x18] >> 3) & 3
        out.append("  Supported color formats: " + ["RGB 4:4:4", "RGB 4:4:4, YCrCb 4:4:4", "RGB 4:4:4, YCrCb 4:2:2",
                                                    "RGB 4:4:4, YCrCb 4:4:4, YCrCb 4:2:2"][enc])
    out.append("  Established timings:")
    for i, t in enumerate(EST12):
        if b[0x23 + i // 8] & (0x80 >> (i % 8)):
            named(DMT_IDS[(t[0], t[1], t[2], 0)], "    ", out)
    out.append("  Standard timings:")
    for i in range(8):
        x, y = b[0x26 + 2 * i], b[0x27 + 2 * i]
        if (x, y) == (1, 1) or x == 0:
            continue
        w = (x + 31) * 8
        a = y >> 6
        h = [w * 10 // 16 if rev >= 3 else w, w * 3 // 4, w * 4 // 5, w * 9 // 16][a]
        named(DMT_IDS[(w, h, (y & 0x3F) + 60, 0)], "    ", out)
    out.append("  Descriptors:")
    n = 0
    for i in range(4):
        d = b[0x36 + 18 * i:0x36 + 18 * (i + 1)]
        if d[0] or d[1]:
            n += 1
            dtd(d, n, "    ", out)
            continue
        tag = d[3]
        if tag == 0xFD:
            label = {0: "GTF", 1: "Bare Limits", 2: "Secondary GTF", 4: "CVT"}.get(d[10], "formula %d" % d[10])
            out.append("    Monitor ranges (%s): %d-%d Hz V, %d-%d kHz H, max dotclock %d MHz" %
                       (label, d[5], d[6], d[7], d[8], d[9] * 10))
        elif tag == 0xFC:
            name = bytes(d[5:18]).split(b"\x0a")[0].decode("ascii")
            out.append("    Display Product Name: '%s'" % name)
        elif tag == 0xF7:
            out.append("    Established timings III:")
            for k, t in enumerate(EST3):
                if d[6 + k // 8] & (0x80 >> (k % 8)):
                    named(DMT_IDS[t], "      ", out)
        elif tag == 0xF8:
            out.append("    CVT 3-byte codes:")
            for k in range(4):
                c = d[6 + 3 * k:9 + 3 * k]
                if c == [0, 0, 0]:
                    continue
                h = (c[0] + (c[1] >> 4) * 256 + 1) * 2
                w = [h * 4 // 3, h * 16 // 9, h * 16 // 10, h * 15 // 9][(c[1] >> 2) & 3]
                for bit, rate in ((1, 85), (2, 75), (3, 60), (4, 50)):
                    if c[2] & (1 << bit):
                        clock, _, _, _, ht, _, _, _, vt, _ = cvt(w, h, rate, 0, 0)
                        out.append("      " + line("CVT", clock, w, h, ht, vt))
    ext = b[0x7E]
    for e in range(1, ext + 1):
        blk = b[128 * e:128 * (e + 1)]
        if blk[0] == 0x02:
            cta(blk, e, n, out)
        elif blk[0] == 0x70:
            displayid(blk, e, out)
    return out


def cta(blk, e, n, out):
    out.append("Block %d, CTA-861 block:" % e)
    out.append("  Revision: %d" % blk[1])
    if blk[3] & 0x20:
        out.append("  Supports YCbCr 4:4:4")
    if blk[3] & 0x10:
        out.append("  Supports YCbCr 4:2:2")
    end = blk[2] or 127
    i = 4
    svds = []
    while i < end:
        tag, ln = blk[i] >> 5, blk[i] & 31
        p = blk[i + 1:i + 1 + ln]
        if tag == 2:
            out.append("  Video Data Block:")
            for s in p:
                vic = s & 0x7F if 1 <= s <= 64 or 129 <= s <= 192 else s
                svds.append(vic)
                named("VIC %d" % vic, "    ", out)
        elif tag == 3:
            oui = p[0] | p[1] << 8 | p[2] << 16
            if oui == 0x000C03:
                out.append("  HDMI vendor block:")
                flags = p[5] if ln > 5 else 0
                for bit, name in ((6, "DC_48bit"), (5, "DC_36bit"), (4, "DC_30bit"), (3, "DC_Y444")):
                    if flags & (1 << bit):
                        out.append("    " + name)
                if ln > 6:
                    out.append("    Maximum TMDS clock: %d MHz" % (p[6] * 5))
            elif oui == 0xC45DD8:
                out.append("  HDMI Forum vendor block:")
                out.append("    Maximum TMDS Character Rate: %d MHz" % (p[4] * 5))
                if p[5] & 0x80:
                    out.append("    SCDC Present")
                if p[5] & 0x08:
                    out.append("    Supports scrambling for <= 340 Mcsc")
        elif tag == 7:
            x, q = p[0], p[1:]
            if x == 0:
                out.append("  Video capability block:")
                if q[0] & 0x40:
                    out.append("    RGB quantization: Selectable")
            elif x == 6:
                out.append("  HDR static metadata block:")
                if q[0] & 1:
                    out.append("    Traditional gamma - SDR luminance range")
                if q[0] & 4:
                    out.append("    SMPTE ST2084")
                if q[1] & 1:
                    out.append("    Static metadata type 1")
                for k, what in enumerate(("max luminance", "max frame-average luminance", "min luminance")):
                    if len(q) > 2 + k:
                        out.append("    Desired content %s: %d" % (what, q[2 + k]))
            elif x == 14:
                out.append("  YCbCr 4:2:0 Video Data Block:")
                for s in q:
                    named("VIC %d" % s, "    ", out)
            elif x == 15:
                out.append("  YCbCr 4:2:0 Capability Map Data Block:")
                for k, vic in enumerate(svds):
                    if k // 8 < len(q) and q[k // 8] & (1 << (k % 8)):
                        named("VIC %d" % vic, "    ", out)
        i += ln + 1
    out.append("  Descriptors:")
    at = blk[2]
    while at and at + 18 <= 127 and (blk[at] or blk[at + 1]):
        n += 1
        dtd(blk[at:at + 18], n, "    ", out)
        at += 18


def displayid(blk, e, out):
    out.append("Block %d, DisplayID block:" % e)
    length = blk[2]
    i, end = 5, 5 + length
    while i + 3 <= end:
        tag, ln = blk[i], blk[i + 2]
        p = blk[i + 3:i + 3 + ln]
        if tag == 3:
            out.append("  DisplayID detailed timings:")
            for k in range(0, ln - ln % 20, 20):
                t = p[k:k + 20]
                w16 = lambda o: (t[o] | t[o + 1] << 8)
                clock = ((t[0] | t[1] << 8 | t[2] << 16) + 1) * 10
                ha, hbl = w16(4) + 1, w16(6) + 1
                hoff, hs = (w16(8) & 0x7FFF) + 1, w16(10) + 1
                va, vbl = w16(12) + 1, w16(14) + 1
                voff, vs = (w16(16) & 0x7FFF) + 1, w16(18) + 1
                out.append("    " + line("DTD", clock, ha, va, ha + hbl, va + vbl))
                porches("    ", hoff, hs, hbl - hoff - hs, bool(t[9] & 0x80), voff, vs, vbl - voff - vs,
                        bool(t[17] & 0x80), out)
        elif tag == 0x12:
            out.append("  Tiled display block:")
            if p[0] & 0x80:
                out.append("    Tiled display consists of a single physical display enclosure")
            nh = ((p[1] >> 4) | (p[3] >> 6 & 3) << 4) + 1
            nv = ((p[1] & 0xF) | (p[3] >> 4 & 3) << 4) + 1
            hl = (p[2] >> 4) | (p[3] >> 2 & 3) << 4
            vl = (p[2] & 0xF) | (p[3] & 3) << 4
            out.append("    Num horizontal tiles: %d Num vertical tiles: %d" % (nh, nv))
            out.append("    Tile location: %d, %d" % (hl, vl))
            out.append("    Tile resolution: %dx%d" % ((p[4] | p[5] << 8) + 1, (p[6] | p[7] << 8) + 1))
        i += 3 + ln


def standard_listing():
    """The standard timings above, for the timing-table tests."""
    out = ["Standard timings the reference knows:"]
    for kind in sorted(STD, key=lambda k: (k.split()[0] != "DMT", "HDMI" in k, int(k.split()[-1], 0))):
        named(kind, "  ", out)
    with open(os.path.join(HERE, "..", "data", "standard_timings.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    standard_listing()
    for name in sorted(os.listdir(DISPLAYS)):
        path = os.path.join(DISPLAYS, name)
        text = open(path).read().split("\n")
        assert text[0].endswith(":"), path   # the heading of the bytes
        hexlines = []
        for l in text[1:]:
            if l.startswith("----"):
                break
            hexlines.append(l)
        b = [int(x, 16) for l in hexlines for x in l.split()]
        with open(path, "w") as f:
            f.write("\n".join([MARK] + hexlines + ["----------------", ""] + decode(b)) + "\n")
        print("wrote", path)


if __name__ == "__main__":
    main()
