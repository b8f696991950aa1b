#!/usr/bin/env python3
"""Reads the console of a boot under the stand-in kernel (testbench/).

  boot-compare.py board EMULATOR_OUTPUT MODEL_OUTPUT
      The debug-board lines of the emulated boot must equal those the machine
      model (orvsim) printed for the same command line and PCI list, and so
      must the entry's result and whether "DISPLAY" was registered.  Times,
      dates, time stamps and addresses are compared by their shape.
  boot-compare.py file EMULATOR_OUTPUT PATH
      Writes the file PATH that the stand-in dumped at shutdown to stdout;
      exit status 3 when the file system did not hold it.
  boot-compare.py selftest EMULATOR_OUTPUT
      Prints the selftest's lines; fails when one did not pass or the summary
      does not count the failures right.  Exit status 4 when it printed none.
"""
import re
import sys

STAND_IN = "orvboot: "


def console_lines(path):
    with open(path, "rb") as f:
        raw = f.read()
    return raw, raw.decode("latin-1").split("\n")


def board_of_emulator(path):
    """The debug board between the entry's call and the stand-in's report."""
    _, lines = console_lines(path)
    board, result, display, inside = [], None, None, False
    for line in lines:
        if line.startswith(STAND_IN + "driver_entry("):
            inside = True
            continue
        m = re.match(re.escape(STAND_IN) + r"driver_entry returned (-?\d+) ", line)
        if m:
            result = int(m.group(1))
            continue
        m = re.match(re.escape(STAND_IN) + r'"DISPLAY" (registered|not registered)', line)
        if m:
            display = m.group(1)
            break
        if inside and not line.startswith(STAND_IN):
            board.append(line)
    while board and board[-1] == "":
        board.pop()
    return board, result, display


def board_of_model(path):
    _, lines = console_lines(path)
    board, result, display = [], None, None
    for line in lines:
        m = re.match(r'--- orvsim: driver_entry returned (-?\d+) .*"DISPLAY" (registered|not registered)', line)
        if m:
            result, display = int(m.group(1)), m.group(2)
            continue
        # The model's own reports (allocation counts, traces, the picture,
        # and on stderr the reason a start-up failed) are no debug-board lines.
        if line.startswith("--- orvsim: ") or line.startswith("orvsim: start-up failed: "):
            continue
        board.append(line)
    while board and board[-1] == "":
        board.pop()
    return board, result, display


SHAPES = [
    (re.compile(r"\b[A-Z][a-z]{2} [ 0-3]\d \d{4}\b"), "<date>"),
    (re.compile(r"\b\d\d:\d\d:\d\d\b"), "<time>"),
    (re.compile(r"\[ *\d+\.\d+\]"), "[<stamp>]"),
    (re.compile(r"\b0x[0-9a-fA-F]+\b"), "<hex>"),
    (re.compile(r"\b[0-9a-f]{8}\b"), "<hex>"),
]


def shape(line):
    for pattern, placeholder in SHAPES:
        line = pattern.sub(placeholder, line)
    return line


def result_shape(v):
    # Small values are status codes and compare exactly; large ones are handles.
    return v if v is None or -4096 < v < 4096 else "<handle>"


def compare_board(emulator, model):
    eb, er, ed = board_of_emulator(emulator)
    mb, mr, md = board_of_model(model)
    ok = True
    if er is None or ed is None:
        print("board: the emulated boot did not report the entry's result")
        return 1
    if mr is None:
        print("board: the machine model did not report the entry's result")
        return 1
    for i in range(max(len(eb), len(mb))):
        e = eb[i] if i < len(eb) else "<none>"
        m = mb[i] if i < len(mb) else "<none>"
        if shape(e) != shape(m):
            print(f"board line {i + 1} differs:\n  emulator: {e}\n  model:    {m}")
            ok = False
    if result_shape(er) != result_shape(mr):
        print(f"board: driver_entry returned {er} on the emulator, {mr} on the model")
        ok = False
    if ed != md:
        print(f'board: "DISPLAY" {ed} on the emulator, {md} on the model')
        ok = False
    if ok:
        print(f"board: {len(eb)} lines match the machine model's; the entry's result and the service too")
    return 0 if ok else 1


def dump_file(emulator, path):
    raw, _ = console_lines(emulator)
    header = re.compile(rb"^orvboot: file (\S+), (\d+) bytes:\n", re.M)
    for m in header.finditer(raw):
        if m.group(1).decode("latin-1") == path:
            n = int(m.group(2))
            sys.stdout.buffer.write(raw[m.end():m.end() + n])
            return 0
    return 3


def check_selftest(emulator):
    _, lines = console_lines(emulator)
    lines = [l for l in lines if "selftest: " in l]
    if not lines:
        return 4
    for l in lines:
        print(l)
    checks = [l for l in lines if re.search(r"selftest: (?!start$|done, )", l)]
    bad = [l for l in checks if not l.rstrip().endswith("PASS")]
    done = [l for l in lines if re.search(r"selftest: done, \d+ failed", l)]
    ok = True
    if not any(l.rstrip().endswith("selftest: start") for l in lines):
        print("selftest: no start line")
        ok = False
    if len(done) != 1:
        print(f"selftest: {len(done)} summary lines, expected one")
        ok = False
    else:
        counted = int(re.search(r"done, (\d+) failed", done[0]).group(1))
        if counted != sum(1 for l in checks if l.rstrip().endswith("FAIL")):
            print("selftest: the summary's count differs from the failed lines")
            ok = False
        if counted:
            ok = False
    for l in bad:
        print(f"selftest: not passed: {l}")
        ok = False
    if not checks:
        print("selftest: no checks ran")
        ok = False
    if ok:
        print(f"selftest: {len(checks)} checks passed")
    return 0 if ok else 1


def main(argv):
    if len(argv) == 4 and argv[1] == "board":
        return compare_board(argv[2], argv[3])
    if len(argv) == 4 and argv[1] == "file":
        return dump_file(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "selftest":
        return check_selftest(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
