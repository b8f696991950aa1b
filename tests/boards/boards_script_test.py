#!/usr/bin/python3
"""scripts/boards.py on a small made-up matrix: a boot row that differs from
its table fails the run (exit 1) and is named, a table that holds every row
passes; every tile label is unique where rows share chip, path, connector and
mode; a dark monitor's picture says why it is dark; the scenario sheet has a
tile per monitor."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCRIPT = os.path.join(ROOT, "scripts", "boards.py")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import boards  # noqa: E402

try:
    from PIL import Image
except ImportError:
    Image = None


def line(boot, desktop, picture, display, submission="done", rate="60.0 Hz", polls="-", connector="eDP-1",
         link="eDP HBR x4", dsc="off", audio="none"):
    f = dict.fromkeys(boards.FIELDS, "-")
    f.update({"boot": boot, "chip": "Razozo", "device": "0x1304", "family": "CIK APU", "engine": "DCE 8.1",
              "path": "dc", "connector": connector, "power manager": "rz_dpm live", "rings": "4/4",
              "errors": "0", "desktop": desktop, "picture": picture, "frame rate": rate, "boot ms": "1.0",
              "submission": submission, "display": display, "polls at bound": polls, "moves": "done",
              "monitor": "fhd", "link": link, "dsc": dsc, "audio": audio,
              "drawing": "done" if display == "lit" else "-"})
    return "\t".join(f[k] for k in boards.FIELDS)


# Three panel rows of one chip, path and connector (two of them the same
# mode: a memory kind apart) and a dark row.
ROWS = [
    ("RAZOZO_1304_dc_panel_800x600", line("RAZOZO_1304_dc_panel_800x600", "800x600@60 on eDP-1", "scaled", "lit")),
    ("RAZOZO_1304_dc_panel_DDR3", line("RAZOZO_1304_dc_panel_DDR3", "1920x1080@60 on eDP-1", "exact", "lit")),
    ("RAZOZO_1304_dc_panel_GDDR5", line("RAZOZO_1304_dc_panel_GDDR5", "1920x1080@60 on eDP-1", "exact", "lit",
                                        polls="aux_wait*2")),
    ("RAZOZO_1304_dc_VGA", line("RAZOZO_1304_dc_VGA", "-", "-",
                                "dark: not applicable: the Display Core drives no VGA connector",
                                "none: the driver stays idle", "-", connector="VGA-1", link="-", dsc="-", audio="-")),
]
TABLE = """# a comment
RAZOZO_1304_dc_panel_800x600\tlit\tdone\t60.0 Hz
RAZOZO_1304_dc_panel_DDR3\tlit\tdone\t60.0 Hz\t-
RAZOZO_1304_dc_panel_GDDR5\tlit\tdone\t60.0 Hz\taux_wait*2
RAZOZO_1304_dc_VGA\tdark: not applicable: the Display Core drives no VGA connector\tnone: the driver stays idle\t-
"""


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


class BoardsScript(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="orv-boards-")
        self.out = self.tmp.name
        for name, text in ROWS:
            write(os.path.join(self.out, name + ".line"), text + "\n")
            write(os.path.join(self.out, name + ".status"), "0\n")
        if Image:
            for name, _ in ROWS[:3]:
                Image.new("RGB", (64, 36), (200, 40, 40)).save(os.path.join(self.out, name + ".png"))

    def tearDown(self):
        self.tmp.cleanup()

    def run_boards(self, table, *extra):
        path = os.path.join(self.out, "expected.tsv")
        write(path, table)
        return subprocess.run([sys.executable, SCRIPT, "--out", self.out, "--jobs", "2", "--table", path, *extra,
                               *[n for n, _ in ROWS]], capture_output=True, text=True)

    def test_a_table_that_holds_every_row_passes(self):
        r = self.run_boards(TABLE, "--every-row")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("boot rows: 4 as ", r.stdout)
        # Some boots named: the other lines of the table are no difference.
        path = os.path.join(self.out, "expected.tsv")
        r = subprocess.run([sys.executable, SCRIPT, "--out", self.out, "--table", path, ROWS[0][0]],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("boot rows: 1 as ", r.stdout)

    def test_a_row_that_differs_fails_and_is_named(self):
        cases = [
            ("display", "RAZOZO_1304_dc_panel_DDR3\tlit", "RAZOZO_1304_dc_panel_DDR3\tdark: no display engine",
             "RAZOZO_1304_dc_panel_DDR3 display: shows \"lit\", the table says \"dark: no display engine\""),
            ("submission", "800x600\tlit\tdone", "800x600\tlit\tgfx done; no DMA ring",
             "RAZOZO_1304_dc_panel_800x600 submission"),
            ("frame rate", "DDR3\tlit\tdone\t60.0 Hz", "DDR3\tlit\tdone\t59.9 Hz", "DDR3 frame rate"),
            ("polls named, none waited", "DDR3\tlit\tdone\t60.0 Hz\t-", "DDR3\tlit\tdone\t60.0 Hz\taux_wait",
             "RAZOZO_1304_dc_panel_DDR3 polls"),
            ("polls waited, none named", "\taux_wait*2\n", "\n", "RAZOZO_1304_dc_panel_GDDR5 polls"),
            ("a row missing", "RAZOZO_1304_dc_VGA\tdark", "#RAZOZO_1304_dc_VGA\tdark",
             "RAZOZO_1304_dc_VGA has no row in"),
            ("a malformed row", "800x600\tlit\tdone\t60.0 Hz", "800x600\tlit\tdone", "want BOOT<tab>"),
            ("a row twice", "# a comment", "RAZOZO_1304_dc_VGA\tlit\tdone\t60.0 Hz", "RAZOZO_1304_dc_VGA listed twice"),
            ("a row of no boot, the whole matrix booted", "# a comment", "GONE_0000_dc_DP\tlit\tdone\t60.0 Hz",
             "GONE_0000_dc_DP is no boot of the matrix"),
        ]
        for what, old, new, says in cases:
            with self.subTest(what):
                self.assertIn(old, TABLE)
                r = self.run_boards(TABLE.replace(old, new, 1), "--every-row")
                self.assertEqual(r.returncode, 1, what + ":\n" + r.stdout + r.stderr)
                self.assertIn(says, r.stdout)
                self.assertIn("boot rows differ from ", r.stdout)

    def test_a_lit_row_whose_drawing_failed_fails_and_is_named(self):
        name, text = ROWS[1]
        f = text.split("\t")
        f[boards.FIELDS.index("drawing")] = "fails: on the booted desktop: the monitor is dark"
        write(os.path.join(self.out, name + ".line"), "\t".join(f) + "\n")
        r = self.run_boards(TABLE, "--every-row")
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("RAZOZO_1304_dc_panel_DDR3 drawing: shows \"fails: on the booted desktop", r.stdout)
        self.assertIn("1 failing (RAZOZO_1304_dc_panel_DDR3)", r.stdout)

    def test_every_tile_label_is_unique(self):
        rows = boards.read_rows(self.out, [n for n, _ in ROWS])
        tiles = boards.boot_tiles(rows, self.out)
        self.assertEqual(boards.check_labels(tiles), [])
        labels = [t["label"] for t in tiles]
        # Each names its boot, connector and mode, its verdict, and its
        # monitor with what the link carries (DSC and audio where the sink
        # receives any).
        self.assertEqual(labels[0], ["RAZOZO_1304_dc_panel_800x600", "Razozo 0x1304  eDP-1  800x600@60", "lit, scaled",
                                     "fhd: eDP HBR x4"])
        self.assertEqual(labels[3][2:], ["dark: not applicable: the Display Core drives no VGA connector",
                                         "fhd: no link"])
        audio = dict(rows[1], dsc="12 bpp, 2 slices", audio="LPCM 2ch")
        self.assertEqual(boards.link_label(audio), "fhd: eDP HBR x4; dsc 12 bpp, 2 slices; audio LPCM 2ch")
        # The same label twice is caught.
        self.assertEqual(boards.check_labels(tiles + tiles[1:2]), [" / ".join(labels[1])])

    @unittest.skipIf(Image is None, "python3-pil missing")
    def test_a_dark_monitor_gets_a_picture_with_its_reason(self):
        r = self.run_boards(TABLE)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with Image.open(os.path.join(self.out, "RAZOZO_1304_dc_VGA.png")) as im:
            self.assertEqual(im.size, (320, 180))
            # The reason drawn on the dark ground: not the picture of no reason.
            self.assertEqual(im.convert("RGB").tobytes(),
                             boards.dark_picture("not applicable: the Display Core drives no VGA connector").tobytes())
            self.assertNotEqual(im.convert("RGB").tobytes(), boards.dark_picture("").tobytes())
        with Image.open(os.path.join(self.out, "boards.png")) as sheet:
            self.assertGreater(sheet.size[0], 4 * boards.TILE_W)

    @unittest.skipIf(Image is None, "python3-pil missing")
    def test_the_scenario_sheet_has_a_tile_per_monitor(self):
        os.makedirs(os.path.join(self.out, "scenarios", "ROW_a"))
        write(os.path.join(self.out, "scenarios", "ROW_a.line"),
              "ROW_a\t1920x1080@60 on HDMI-A-1\tDP-1=sxga: dark: no output drives it; HDMI-A-1=fhd: 1920x1080 exact\t1.0\t-\t-\n")
        Image.new("RGB", (320, 180), (12, 12, 14)).save(os.path.join(self.out, "scenarios", "ROW_a", "DP-1.png"))
        Image.new("RGB", (192, 108), (40, 200, 40)).save(os.path.join(self.out, "scenarios", "ROW_a", "HDMI-A-1.png"))
        tiles = boards.scenario_tiles(self.out, ["ROW_a"])
        self.assertEqual([t["label"] for t in tiles],
                         [["ROW_a", "DP-1 (sxga monitor)  no mode", "dark: no output drives it"],
                          ["ROW_a", "HDMI-A-1 (fhd monitor)  1920x1080", "1920x1080 exact"]])
        r = subprocess.run([sys.executable, SCRIPT, "--out", self.out, "--jobs", "2", "--scenarios", "ROW_a"],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.out, "scenarios.png")))
        with Image.open(os.path.join(self.out, "scenarios", "ROW_a", "DP-1.png")) as im:
            self.assertEqual(im.convert("RGB").tobytes(), boards.dark_picture("no output drives it").tobytes())


if __name__ == "__main__":
    unittest.main()
