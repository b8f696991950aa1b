#!/usr/bin/env python3
"""Sums up libFuzzer's coverage report (-print_coverage=1) per library file:
the functions and edges reached, and the functions not reached.  Arguments
name other folders to sum up instead of lib/ (e.g. drivers/gpu/drm/)."""
import collections
import re
import sys

LINE = re.compile(r"(COVERED|UNCOVERED)_FUNC: hits: *\d+ +edges: *(\d+)/(\d+) +(.*) (\S+):\d+$")


def main():
    roots = sys.argv[1:] or ["lib/"]
    files = collections.defaultdict(lambda: {"funcs": 0, "hit": 0, "edges": 0, "edges_hit": 0, "missed": []})
    for line in sys.stdin:
        m = LINE.match(line.rstrip())
        if not m:
            continue
        path = "/" + m.group(5)
        root = next((r for r in roots if "/" + r in path), None)
        if root is None:
            continue
        f = files[root + path.split("/" + root, 1)[1]]
        f["funcs"] += 1
        f["edges"] += int(m.group(3))
        f["edges_hit"] += int(m.group(2))
        if m.group(1) == "COVERED":
            f["hit"] += 1
        else:
            name = m.group(4).replace("(anonymous namespace)::", "").replace("orv::", "").split("(")[0]
            f["missed"].append(name)
    for path, f in sorted(files.items()):
        if not f["hit"]:
            continue  # a file the target does not exercise
        missed = sorted(set(f["missed"]))
        tail = ""
        if missed:
            tail = "; not reached: " + " ".join(missed[:10]) + (" ..." if len(missed) > 10 else "")
        print("  %s: %d of %d functions, %d of %d edges%s" % (path, f["hit"], f["funcs"], f["edges_hit"], f["edges"], tail))


if __name__ == "__main__":
    main()
