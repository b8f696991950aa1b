#!/usr/bin/python3
"""Prints the board matrix from the lines orvsim --report wrote for each boot
(scripts/boards.sh runs the boots), the summary lines, and draws the contact
sheet: a labelled thumbnail per boot (its name, connector, mode, verdict,
monitor and link), a dark boot's picture drawn with its reason; holds each
boot to its row of the table (--table).  With --scenarios it draws the scenario rows' sheet instead:
one tile per monitor of each row.  The pictures are read and shrunk side by
side (--jobs processes).  Exits 1 when a boot crashed or hung, a row differs
from its table, or two tiles carry the same label."""
import argparse
import os
import sys
import textwrap

FIELDS = ["boot", "chip", "device", "family", "engine", "path", "connector", "power manager",
          "disabled", "rings", "errors", "desktop", "picture", "frame rate", "boot ms", "mode-set ms",
          "wait time-outs", "submission", "display", "plain", "polls at bound", "moves", "monitor", "link",
          "dsc", "audio", "drawing"]
SHOWN = ["chip", "device", "family", "engine", "path", "connector", "power manager", "disabled",
         "rings", "errors", "desktop", "picture", "frame rate", "boot ms", "mode-set ms", "wait time-outs",
         "polls at bound",
         "submission", "display", "moves", "monitor", "link", "dsc", "audio", "drawing"]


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
    drawn = sum(1 for r in rows if r["drawing"] == "done")
    drawing_fails = [r["boot"] for r in rows if r["drawing"].startswith("fails: ")]
    print("drawings (a program draws into the lit desktop, before and after a mode change): %d done, %d failing%s"
          % (drawn, len(drawing_fails), " (%s)" % ", ".join(drawing_fails) if drawing_fails else ""))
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


TILE_W, TILE_H, LABEL_H, PAD, COLS = 288, 162, 75, 8, 8
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def fonts(size=11):
    from PIL import ImageFont
    try:
        return ImageFont.truetype(FONT, size), ImageFont.truetype(BOLD, size)
    except OSError:
        f = ImageFont.load_default()
        return f, f


def dark_picture(why, failed=False, size=(320, 180)):
    """The picture of a dark (or crashed) monitor: its reason drawn as text."""
    from PIL import Image, ImageDraw
    font, bold = fonts(12)
    im = Image.new("RGB", size, (90, 20, 20) if failed else (12, 12, 14))
    d = ImageDraw.Draw(im)
    d.text((10, 10), "CRASHED/HUNG" if failed else "DARK", font=bold,
           fill=(255, 120, 120) if failed else (200, 200, 200))
    for k, line in enumerate(textwrap.wrap(why, 40)[:8]):
        d.text((10, 34 + 17 * k), line, font=font, fill=(180, 180, 180))
    return im


def make_tile(job):
    """One tile's thumbnail, as raw RGB bytes (run in the pool).  A dark
    monitor's picture is (re)drawn with its reason and saved at its path, so
    the folder's picture says why it is dark."""
    from PIL import Image
    png, lit, why, failed = job
    if lit and os.path.exists(png):
        with Image.open(png) as src:
            src.draft("RGB", (TILE_W, TILE_H))
            im = src.convert("RGB")
    else:
        im = dark_picture(why, failed)
        if png and not failed:
            im.save(png)
    im.thumbnail((TILE_W, TILE_H), Image.BILINEAR, reducing_gap=2.0)
    tile = Image.new("RGB", (TILE_W, TILE_H), (0, 0, 0))
    tile.paste(im, ((TILE_W - im.width) // 2, (TILE_H - im.height) // 2))
    return tile.tobytes()


def tiles_of(jobs, workers):
    """The thumbnails of every tile, side by side on WORKERS processes."""
    if workers > 1 and len(jobs) > 1:
        import multiprocessing
        with multiprocessing.Pool(min(workers, len(jobs))) as pool:
            return pool.map(make_tile, jobs, chunksize=max(1, len(jobs) // (4 * workers)))
    return [make_tile(j) for j in jobs]


def check_labels(tiles):
    """Every tile's label (its lines joined) names it alone: a repeated one
    is a list of the repeats."""
    seen, repeats = set(), []
    for t in tiles:
        key = " / ".join(t["label"])
        if key in seen:
            repeats.append(key)
        seen.add(key)
    return repeats


def draw_sheet(title, tiles, path, workers):
    """The contact sheet: per tile its picture (lit: the monitor's picture;
    dark: its reason) and its label's lines under it (three or four)."""
    from PIL import Image, ImageDraw
    font, bold = fonts(11)
    jobs = [(t["png"], t["lit"], t["why"], t["failed"]) for t in tiles]
    thumbs = tiles_of(jobs, workers)
    n = len(tiles)
    nrows = max(1, (n + COLS - 1) // COLS)
    title_h = 28
    sheet = Image.new("RGB", (PAD + COLS * (TILE_W + PAD), title_h + PAD + nrows * (TILE_H + LABEL_H + PAD)),
                      (32, 32, 36))
    d = ImageDraw.Draw(sheet)
    d.text((PAD, 8), title, font=bold, fill=(235, 235, 235))
    for i, (t, raw) in enumerate(zip(tiles, thumbs)):
        x = PAD + (i % COLS) * (TILE_W + PAD)
        y = title_h + PAD + (i // COLS) * (TILE_H + LABEL_H + PAD)
        sheet.paste(Image.frombytes("RGB", (TILE_W, TILE_H), raw), (x, y))
        border = (200, 60, 60) if t["failed"] else (80, 200, 120) if t["lit"] else (90, 90, 96)
        d.rectangle([x - 1, y - 1, x + TILE_W, y + TILE_H], outline=border)
        for k, line in enumerate(t["label"]):
            d.text((x, y + TILE_H + 4 + 17 * k), line, font=bold if k == 0 else font,
                   fill=(235, 235, 235) if k == 0 else (190, 190, 190))
    sheet.save(path, compress_level=6)


def link_label(r):
    """The tile's last line: the monitor, what its link carries, and its
    DSC and audio where the sink receives any."""
    extra = [k + " " + r[k] for k in ("dsc", "audio") if r[k] not in ("-", "off", "none", "")]
    link = r["link"] if r["link"] not in ("", "-") else "no link"
    return "%s: %s" % (r["monitor"], "; ".join([link] + extra))


def boot_tiles(rows, out):
    """The matrix sheet's tiles: the boot's name (unique), its connector and
    mode, its verdict, and its monitor with what the link carries."""
    tiles = []
    for r in rows:
        lit = r["display"] == "lit"
        mode = r["desktop"].split(" on ")[0] if r["desktop"] not in ("-", "") else "no desktop"
        verdict = "lit, %s" % r["picture"] if lit else r["display"]
        tiles.append(dict(png=os.path.join(out, r["boot"] + ".png"), lit=lit, failed=r["failed"],
                          why=r["display"].split(": ", 1)[-1],
                          label=[r["boot"], "%s %s  %s  %s" % (r["chip"], r["device"], r["connector"], mode),
                                 verdict, link_label(r)]))
    return tiles


def contact_sheet(rows, out, path, workers=1):
    tiles = boot_tiles(rows, out)
    repeats = check_labels(tiles)
    if repeats:
        return repeats
    nlit = sum(1 for r in rows if r["display"] == "lit")
    draw_sheet("orvgfx board matrix: %d boots, %d lit" % (len(rows), nlit), tiles, path, workers)
    return []


def scenario_tiles(out, names):
    """The scenario sheet's tiles: one per monitor of each row (the line's
    third column: CONNECTOR=MONITOR: VERDICT; ...), its picture from the
    row's --pngs folder OUT/scenarios/NAME/CONNECTOR.png."""
    tiles = []
    for name in names:
        line = os.path.join(out, "scenarios", name + ".line")
        f = []
        if os.path.exists(line):
            with open(line) as text:
                f = text.read().rstrip("\n").split("\t")
        if len(f) < 3:
            tiles.append(dict(png="", lit=False, failed=True, why="no report line",
                              label=[name, "-", "FAILED: no report line"]))
            continue
        for mon in f[2].split("; ") if f[2] not in ("", "-") else []:
            where, _, verdict = mon.partition(": ")
            connector, _, model = where.partition("=")
            lit = not verdict.startswith("dark: ")
            mode = verdict.split(" ")[0] if lit else "no mode"
            tiles.append(dict(png=os.path.join(out, "scenarios", name, connector + ".png"), lit=lit, failed=False,
                              why=verdict.split(": ", 1)[-1],
                              label=[name, "%s (%s monitor)  %s" % (connector, model, mode), verdict]))
    return tiles


def read_table(path):
    """tests/boards/expected.tsv as tests/boards/matrix_test.cpp reads it:
    boot -> (display, submission, frame rate, polls, line number)."""
    rows, problems = {}, []
    with open(path) as f:
        lines = f.read().split("\n")
    for n, text in enumerate(lines, 1):
        if not text or text.startswith("#"):
            continue
        f = text.split("\t")
        if not 4 <= len(f) <= 5 or (f[1] != "lit" and not f[1].startswith("dark: ")) or f[1] == "dark: ":
            problems.append("%s:%d: want BOOT<tab>lit|dark: REASON<tab>SUBMISSION<tab>FRAME RATE[<tab>POLLS]: %s"
                            % (path, n, text))
            continue
        polls = f[4] if len(f) == 5 and f[4] else "-"
        if f[0] in rows:
            problems.append("%s:%d: %s listed twice" % (path, n, f[0]))
        rows[f[0]] = (f[1], f[2], f[3], polls, n)
    return rows, problems


def check_table(rows, path, every=False):
    """Each boot's row against its line of the table: display, submission,
    frame rate and the polls that waited out their bound, and a program's
    drawing "done" on each lit boot with the board's own monitor ("-" on a
    dark one and on the other monitors' rows); with EVERY (the
    whole matrix booted) a line of no boot is a difference too."""
    table, problems = read_table(path)
    if every:
        booted = {r["boot"] for r in rows}
        problems += ["%s:%d: %s is no boot of the matrix: delete the line" % (path, w[4], b)
                     for b, w in table.items() if b not in booted]
    for r in rows:
        if r["failed"]:
            continue
        want = table.get(r["boot"])
        if want is None:
            problems.append("%s has no row in %s: add one" % (r["boot"], path))
            continue
        got = (r["display"], r["submission"], r["frame rate"], r["polls at bound"] or "-")
        for col, g, w in zip(("display", "submission", "frame rate", "polls"), got, want):
            if g != w:
                problems.append("%s:%d: %s %s: shows \"%s\", the table says \"%s\"" % (path, want[4], r["boot"], col, g, w))
        # Drawn on the boards' own monitor ("fhd"), not on the other
        # monitors of the monitor rows.
        drawing = "done" if r["display"] == "lit" and r["monitor"] == "fhd" else "-"
        if r["drawing"] != drawing:
            problems.append("%s:%d: %s drawing: shows \"%s\", a %s boot \"%s\""
                            % (path, want[4], r["boot"], r["drawing"], "lit" if drawing == "done" else "dark", drawing))
    return problems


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
    ap.add_argument("--jobs", default="1")
    ap.add_argument("--chips", help="orvsim --list-chips output: writes OUT/boards.md, the README's table")
    ap.add_argument("--table", help="the boot rows' table (tests/boards/expected.tsv): a row that differs fails")
    ap.add_argument("--every-row", action="store_true", help="NAME... is the whole matrix: a line of the table of no boot fails")
    ap.add_argument("--scenarios", action="store_true",
                    help="draw OUT/scenarios.png from the scenario rows NAME... (OUT/scenarios/NAME.line, NAME/*.png)")
    ap.add_argument("names", nargs="+")
    a = ap.parse_args()
    workers = int(a.jobs) if a.jobs.isdigit() and int(a.jobs) > 0 else 1
    if a.scenarios:
        tiles = scenario_tiles(a.out, a.names)
        repeats = check_labels(tiles)
        for k in repeats:
            print("boards: two scenario tiles read \"%s\"" % k, file=sys.stderr)
        if repeats:
            return 1
        try:
            draw_sheet("orvgfx scenario rows: %d rows, %d monitors, %d lit"
                       % (len(a.names), len(tiles), sum(1 for t in tiles if t["lit"])),
                       tiles, os.path.join(a.out, "scenarios.png"), workers)
            print("the scenario rows' contact sheet: %s/scenarios.png" % a.out)
        except ImportError:
            print("boards: no contact sheet (python3-pil missing; scripts/deps.sh installs it)", file=sys.stderr)
        return 0
    rows = read_rows(a.out, a.names)
    print_table(rows)
    failed = summary(rows)
    status = 1 if failed else 0
    sheet = os.path.join(a.out, "boards.png")
    try:
        repeats = contact_sheet(rows, a.out, sheet, workers)
        for k in repeats:
            print("boards: two tiles of the sheet read \"%s\"" % k, file=sys.stderr)
            status = 1
        if not repeats:
            print("pictures and the contact sheet %s in %s/" % (os.path.basename(sheet), a.out))
    except ImportError:
        print("boards: no contact sheet (python3-pil missing; scripts/deps.sh installs it)", file=sys.stderr)
    if a.chips:
        with open(os.path.join(a.out, "boards.md"), "w") as f:
            f.write(markdown(rows, a.chips))
        print("the README's table of GPUs: %s/boards.md" % a.out)
    if a.table:
        problems = check_table(rows, a.table, a.every_row)
        for p in problems:
            print("boards: " + p)
        if problems:
            print("boot rows differ from %s: %d" % (a.table, len(problems)))
            status = 1
        else:
            print("boot rows: %d as %s says" % (len(rows) - len(failed), a.table))
    print("matrix: %d boots in %s s on %s jobs" % (len(rows), a.seconds, a.jobs))
    for r in failed:
        print("FAILED %s: %s\n%s" % (r["boot"], r["display"], r.get("err", "")), file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
