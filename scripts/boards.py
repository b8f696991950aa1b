#!/usr/bin/python3
"""Prints the board matrix from the lines orvsim --report wrote for each boot
(scripts/boards.sh runs the boots), the summary lines, and draws the contact
sheet: a labelled thumbnail per boot, dark boots marked as such.  Exits 1 when
a boot crashed or hung."""
import argparse
import os
import sys
import textwrap

FIELDS = ["boot", "chip", "device", "family", "engine", "path", "connector", "power manager",
          "disabled", "rings", "errors", "desktop", "picture", "frame rate", "boot ms", "mode-set ms",
          "wait time-outs", "submission", "display", "plain", "polls at bound", "moves"]
SHOWN = ["chip", "device", "family", "engine", "path", "connector", "power manager", "disabled",
         "rings", "errors", "desktop", "picture", "frame rate", "boot ms", "mode-set ms", "wait time-outs",
         "polls at bound",
         "submission", "display", "moves"]


def read_rows(out, names):
    rows = []
    for name in names:
        status_path = os.path.join(out, name + ".status")
        status = int(open(status_path).read().strip() or 1) if os.path.exists(status_path) else 1
        text = open(os.path.join(out, name + ".line")).read().strip() if status == 0 else ""
        f = text.split("\t")
        if status != 0 or len(f) != len(FIELDS):
            why = "hung" if status in (3, 124) else "crashed (status %d)" % status
            if status == 0:
                why = "no report line"
            row = dict.fromkeys(FIELDS, "-")
            row.update(boot=name, display="FAILED: " + why, failed=True)
            err = os.path.join(out, name + ".err")
            row["err"] = open(err, errors="replace").read()[-2000:] if os.path.exists(err) else ""
        else:
            row = dict(zip(FIELDS, f), failed=False)
        rows.append(row)
    return rows


def shown(r, k):
    """A field as the table shows it: the register waits that timed out as
    their count (the summary names the boots, the .line files the waits)."""
    if k in ("wait time-outs", "polls at bound") and r[k] not in ("-", ""):
        return str(len(r[k].split(",")))
    return r[k]


def print_table(rows):
    widths = {k: max(len(k), *(len(shown(r, k)) for r in rows)) for k in SHOWN}
    print("  ".join(k.ljust(widths[k]) for k in SHOWN).rstrip())
    for r in rows:
        print("  ".join(shown(r, k).ljust(widths[k]) for k in SHOWN).rstrip())


def summary(rows):
    chips = {}
    for r in rows:
        chips.setdefault(r["chip"], []).append(r)
    with_display = {c: rs for c, rs in chips.items() if any(r["engine"] != "none" for r in rs)}
    lit = lambda r: r["display"] == "lit"
    plain_lit = [c for c, rs in with_display.items() if any(lit(r) and r["plain"] == "plain" for r in rs)]
    some_lit = [c for c, rs in with_display.items() if any(lit(r) for r in rs)]
    every_kind = []
    for c, rs in with_display.items():
        kinds = {r["connector"].split("-")[0] for r in rs if r["connector"] != "-"}
        lit_kinds = {r["connector"].split("-")[0] for r in rs if lit(r)}
        if kinds and kinds == lit_kinds:
            every_kind.append(c)
    no_stand_in = [c for c, rs in chips.items()
                   if all(r["disabled"] == "-" and r["power manager"].endswith(" live") for r in rs)]
    nlit = sum(1 for r in rows if lit(r))
    failed = [r for r in rows if r["failed"]]
    print("boots: %d, %d lit, %d dark, %d crashed or hung" % (len(rows), nlit, len(rows) - nlit - len(failed), len(failed)))
    done = sum(1 for r in rows if r["submission"] == "done")
    gfx_only = sum(1 for r in rows if r["submission"] == "gfx done; no DMA ring")
    sub_fails = sum(1 for r in rows if r["submission"].startswith("fails: "))
    print("submissions: %d done (GFX and DMA), %d GFX only (no DMA ring), %d failing, %d not run (no GFX ring offered)"
          % (done, gfx_only, sub_fails, len(rows) - done - gfx_only - sub_fails))
    moves_done = sum(1 for r in rows if r["moves"] == "done")
    moves_failing = [r["boot"] for r in rows if r["moves"].startswith("fails: ")]
    print("buffer moves (out to GTT and back on the copy engine): %d done, %d failing%s, %d not run"
          % (moves_done, len(moves_failing), " (%s)" % ", ".join(moves_failing) if moves_failing else "",
             len(rows) - moves_done - len(moves_failing)))
    waits = [r["boot"] for r in rows if r["wait time-outs"] not in ("-", "")]
    print("boots whose register waits timed out: %d%s" % (len(waits), " (%s)" % ", ".join(waits) if waits else ""))
    bounded = [r["boot"] for r in rows if r["polls at bound"] not in ("-", "")]
    print("boots with polls that waited out their bound: %d%s" % (len(bounded), " (%s)" % ", ".join(bounded) if bounded else ""))
    print("chips: %d, %d with a display engine; lit on the plain boot (own path, first digital connector): %d (%s)"
          % (len(chips), len(with_display), len(plain_lit), ", ".join(plain_lit) or "none"))
    print("chips lit on some connector: %d (%s)" % (len(some_lit), ", ".join(some_lit) or "none"))
    print("summary: %d of %d chips light their display on every connector kind of their board (%s); "
          "%d of %d boot with no stand-in block (%s)"
          % (len(every_kind), len(with_display), ", ".join(every_kind) or "none",
             len(no_stand_in), len(chips), ", ".join(no_stand_in) or "none"))
    return failed


def contact_sheet(rows, out, path):
    from PIL import Image, ImageDraw, ImageFont
    tw, th, label_h, pad, cols = 224, 126, 44, 8, 8
    try:
        font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11)
        bold = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 11)
    except OSError:
        font = bold = ImageFont.load_default()
    n = len(rows)
    nrows = (n + cols - 1) // cols
    title_h = 28
    sheet = Image.new("RGB", (pad + cols * (tw + pad), title_h + pad + nrows * (th + label_h + pad)), (32, 32, 36))
    d = ImageDraw.Draw(sheet)
    nlit = sum(1 for r in rows if r["display"] == "lit")
    d.text((pad, 8), "orvgfx board matrix: %d boots, %d lit" % (n, nlit), font=bold, fill=(235, 235, 235))
    for i, r in enumerate(rows):
        x = pad + (i % cols) * (tw + pad)
        y = title_h + pad + (i // cols) * (th + label_h + pad)
        png = os.path.join(out, r["boot"] + ".png")
        if r["display"] == "lit" and os.path.exists(png):
            with Image.open(png) as src:
                im = src.convert("RGB")
            # orvsim stores its pictures uncompressed (6 MB at 1920x1080).
            im.save(png, compress_level=6)
            im.thumbnail((tw, th), Image.LANCZOS)
            tile = Image.new("RGB", (tw, th), (0, 0, 0))
            tile.paste(im, ((tw - im.width) // 2, (th - im.height) // 2))
            sheet.paste(tile, (x, y))
            border = (80, 200, 120)
        else:
            failed = r["failed"]
            d.rectangle([x, y, x + tw - 1, y + th - 1], fill=(90, 20, 20) if failed else (12, 12, 14))
            d.text((x + 8, y + 8), "CRASHED/HUNG" if failed else "DARK", font=bold,
                   fill=(255, 120, 120) if failed else (200, 200, 200))
            reason = r["display"].split(": ", 1)[-1]
            for k, line in enumerate(textwrap.wrap(reason, 34)[:6]):
                d.text((x + 8, y + 28 + 14 * k), line, font=font, fill=(170, 170, 170))
            border = (200, 60, 60) if failed else (90, 90, 96)
        d.rectangle([x - 1, y - 1, x + tw, y + th], outline=border)
        d.text((x, y + th + 4), "%s %s" % (r["chip"], r["device"]), font=bold, fill=(235, 235, 235))
        d.text((x, y + th + 20), "%s  %s" % (r["path"], r["connector"]), font=font, fill=(190, 190, 190))
    sheet.save(path, optimize=True)


def kind_label(connector):
    k = connector.split("-")[0]
    return {"HDMI": "HDMI", "DVI": "DVI", "DP": "DP", "eDP": "eDP", "LVDS": "LVDS", "VGA": "VGA"}.get(k, k)


def markdown(rows, chips_file):
    """The README's table of supported GPUs: one line per chip type."""
    chips = []
    with open(chips_file) as f:
        for line in f:
            title, family, ids = line.rstrip("\n").split("\t")
            chips.append((title, family, ids.split(",") if ids else []))
    paths = {"legacy": "legacy block", "dc": "Display Core", "none": "none"}
    out = ["| Family | Chip | Device ids | Display engine, paths | Power manager | On the simulated machine today |",
           "| --- | --- | --- | --- | --- | --- |"]
    for title, family, ids in chips:
        rs = [r for r in rows if r["chip"] == title]
        if not rs:
            continue
        plain = next((r for r in rs if r["plain"] == "plain"), rs[0])
        engine = next((r["engine"] for r in rs if r["engine"] not in ("?", "-")), "?")
        chip_paths = []
        for r in rs:
            if paths.get(r["path"], r["path"]) not in chip_paths:
                chip_paths.append(paths.get(r["path"], r["path"]))
        shown_ids = ", ".join(ids) if len(ids) <= 4 else "%s, %s … %s (%d ids)" % (ids[0], ids[1], ids[-1], len(ids))
        works = []
        for path in ("legacy", "dc"):
            # Each kind once: the memory boards repeat a connector of the chip.
            lit_kinds = []
            for r in rs:
                if r["path"] == path and r["display"] == "lit" and kind_label(r["connector"]) not in lit_kinds:
                    lit_kinds.append(kind_label(r["connector"]))
            if lit_kinds:
                works.append("desktop on %s (%s)" % (", ".join(lit_kinds), paths[path]))
        if not works and plain["power manager"].endswith("not started") and engine == "none":
            works.append("does not start: " + plain["display"].replace("dark: ", "", 1))
        elif not works and engine == "none":
            works.append("starts (rings passed %s); no display engine" % plain["rings"])
        elif not works:
            works.append(plain["display"])
        else:
            dark = sorted({kind_label(r["connector"]) for r in rs if r["display"] != "lit" and r["connector"] != "-"}
                          - {k for r in rs if r["display"] == "lit" for k in [kind_label(r["connector"])]})
            if dark:
                works.append("dark on " + ", ".join(dark))
        pm = next((r["power manager"] for r in rs if not r["power manager"].endswith("not started")),
                  plain["power manager"])
        display = engine if engine == "none" else "%s; %s" % (engine, ", ".join(chip_paths))
        out.append("| %s | %s | %s | %s | %s | %s |" % (family, title, shown_ids, display, pm, "; ".join(works)))
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--seconds", default="?")
    ap.add_argument("--jobs", default="?")
    ap.add_argument("--chips", help="orvsim --list-chips output: writes OUT/boards.md, the README's table")
    ap.add_argument("names", nargs="+")
    a = ap.parse_args()
    rows = read_rows(a.out, a.names)
    print_table(rows)
    failed = summary(rows)
    sheet = os.path.join(a.out, "boards.png")
    try:
        contact_sheet(rows, a.out, sheet)
        print("pictures and the contact sheet %s in %s/" % (os.path.basename(sheet), a.out))
    except ImportError:
        print("boards: no contact sheet (python3-pil missing; scripts/deps.sh installs it)", file=sys.stderr)
    if a.chips:
        with open(os.path.join(a.out, "boards.md"), "w") as f:
            f.write(markdown(rows, a.chips))
        print("the README's table of GPUs: %s/boards.md" % a.out)
    print("matrix: %d boots in %s s on %s jobs" % (len(rows), a.seconds, a.jobs))
    for r in failed:
        print("FAILED %s: %s\n%s" % (r["boot"], r["display"], r.get("err", "")), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
