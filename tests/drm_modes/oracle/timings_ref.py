#!/usr/bin/env python3
"""Writes ../timing_table.inc, the reference rows of the CVT and GTF tests.

A model of the two timing formulas in real arithmetic, written apart from
the driver's integer generators: the line period, the vertical blanking,
the blanking duty cycle and the pixel clock are computed as real numbers
and rounded only where the formulas themselves round (cells of 8 pixels,
blanking in cells of 16, the 250 kHz clock step of CVT).  The tests compare
the driver's integer results with these rows within the few known effects
of integer arithmetic.  Run by hand after a change of the sizes or rates
below; the table is committed.

An interlaced frame is counted as two whole fields: a mode record has no
half lines, so the half line of each field is left out of v_total.
"""
import math
import os

SIZES = """640x480 800x480 800x600 1024x768 1152x864 1280x720 1280x768 1280x800 1280x960 1280x1024
1360x768 1366x768 1400x1050 1440x900 1600x900 1600x1200 1680x1050 1920x1080 1920x1200 1920x1440
2048x1536 2560x1080 2560x1440 2560x1600 3440x1440 3840x1600 3840x2160 4096x2160 5120x2160
5120x2880 6016x3384 7680x4320""".split()
RATES = [24, 30, 48, 50, 60, 72, 75, 85, 100, 120, 144, 165, 200, 240]

NHSYNC, PHSYNC, NVSYNC, PVSYNC, INTERLACE = 0x2, 0x1, 0x8, 0x4, 0x10


def vsync_width(h, v):
    """Vertical sync lines by the aspect of the requested size."""
    if v % 3 == 0 and h == v * 4 // 3:
        return 4
    if v % 9 == 0 and h == v * 16 // 9:
        return 5
    if v % 10 == 0 and h == v * 16 // 10:
        return 6
    if (v % 4 == 0 and h == v * 5 // 4) or (v % 9 == 0 and h == v * 15 // 9):
        return 7
    return 10


def cvt(h, v, refresh, reduced, interlaced):
    field = 2.0 * refresh if interlaced else float(refresh)
    hd = (h // 8) * 8
    lines = v // 2 if interlaced else v
    vsync = vsync_width(h, v)
    if reduced:
        period = (1e6 / field - 460.0) / lines                      # microseconds
        vbi = max(math.floor(460.0 / period) + 1, vsync + 9)
        field_total = lines + vbi
        ht = hd + 160
        hse = hd + 80
        hss = hse - 32
        flags = PHSYNC | NVSYNC
    else:
        half = 0.5 if interlaced else 0.0
        period = (1e6 / field - 550.0) / (lines + 3 + half)
        sync_bp = max(math.floor(550.0 / period) + 1, vsync + 3)
        field_total = lines + sync_bp + 3
        duty = max(30.0 - 300.0 * period / 1000.0, 20.0)            # percent
        blank = math.floor(hd * duty / (100.0 - duty) / 16) * 16
        ht = hd + blank
        hse = hd + blank // 2
        # 8 % of ht in whole pixels back from hse, then up to the next cell
        # boundary strictly above
        hss = ((hse - math.floor(0.08 * ht)) // 8 + 1) * 8
        flags = NHSYNC | PVSYNC
    clock = math.floor(ht / period / 0.25) * 250                    # kHz
    vt = 2 * field_total if interlaced else field_total
    if interlaced:
        flags |= INTERLACE
    return (clock, hd, hss, hse, ht, v, v + 3, v + 3 + vsync, vt, flags)


def gtf(h, v, refresh, m=600.0, c=40.0, k=128.0, j=20.0):
    hd = int(math.floor(h / 8.0 + 0.5)) * 8
    period = (1e6 / refresh - 550.0) / (v + 1)                       # microseconds
    sync_bp = math.floor(550.0 / period + 0.5)
    vt = v + sync_bp + 1
    c_prime = (c - j) * k / 256.0 + j
    m_prime = k / 256.0 * m
    duty = c_prime - m_prime * period / 1000.0
    blank = math.floor(hd * duty / (100.0 - duty) / 16 + 0.5) * 16
    total = hd + blank
    hsync = math.floor(0.08 * total / 8 + 0.5) * 8
    hss = hd + blank // 2 - hsync
    clock = math.floor(total / period * 1000 + 0.5)                 # kHz
    return (clock, hd, hss, hss + hsync, total, v, v + 1, v + 4, vt)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "timing_table.inc")
    rows = []
    w = rows.append
    w("// Reference timings, written by tests/drm_modes/oracle/timings_ref.py (a")
    w("// real-arithmetic model of the CVT and GTF formulas).  Do not edit by hand.")
    w("// CVT row: {reduced, interlaced, h, v, refresh, clock kHz, hdisplay,")
    w("//           hsync_start, hsync_end, htotal, vdisplay, vsync_start,")
    w("//           vsync_end, vtotal, flags}")
    w("static const cvt_ref kCvtRef[] = {")
    for s in SIZES:
        h, v = map(int, s.split("x"))
        for r in RATES:
            for rb in (0, 1):
                for il in (0, 1):
                    t = cvt(h, v, r, rb, il)
                    w("    {%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, 0x%x}," % ((rb, il, h, v, r) + t))
    w("};")
    w("")
    w("// GTF row: {h, v, refresh, clock kHz, hdisplay, hsync_start, hsync_end,")
    w("//           htotal, vdisplay, vsync_start, vsync_end, vtotal}")
    w("static const gtf_ref kGtfRef[] = {")
    for s in SIZES:
        h, v = map(int, s.split("x"))
        for r in RATES:
            w("    {%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d}," % ((h, v, r) + gtf(h, v, r)))
    w("};")
    with open(out, "w") as f:
        f.write("\n".join(rows) + "\n")
    print("wrote", out)


if __name__ == "__main__":
    main()
