#!/usr/bin/env python3
"""Writes the table of what each test costs (tests/test-costs.tsv) from the
reports of a finished test run: BINARY<TAB>TEST<TAB>SECONDS, the seconds
GoogleTest's report gives the test (one sanitizer run of the whole
preset), for the tests of a quarter second or more.  scripts/gtest-groups.py reads the table to cut a binary's tests
into groups of about equal cost and to give each group its cost, so that
ctest starts the longest groups first; a test missing from the table (the shorter ones, and new
ones) counts as a short test.  The table only orders and cuts: every test runs whatever
it says.  Refresh it after tests were added or grew:

  ctest --preset host-asan -j4 && scripts/test-costs.py build/host-asan

usage: test-costs.py BUILD_DIR [TABLE]
"""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

# The shortest test the table lists (gtest-groups.py counts one it does not
# list as 0.05 s, about what the shorter ones take on average).
MIN_SECONDS = 0.25


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    build = sys.argv[1]
    table = sys.argv[2] if len(sys.argv) == 3 else os.path.join(os.path.dirname(__file__), "..", "tests",
                                                               "test-costs.tsv")
    # Which binary wrote which report: the groups' CTest files name both.
    binary_of = {}
    pattern = re.compile(r"add_test\(\[==\[.*?\]==\] (?:\[==\[[^]]*\]==\] )*?\[==\[([^]]*/test_[^]/]*)\]==\] "
                         r"\[==\[--gtest_filter=[^]]*\]==\] \[==\[--gtest_output=xml:([^]]*)\]==\]\)")
    for f in glob.glob(os.path.join(build, "test_*_groups_*.cmake")):
        with open(f) as fh:
            for m in pattern.finditer(fh.read()):
                binary_of[os.path.basename(m.group(2))] = os.path.basename(m.group(1))
    rows = {}
    for report in glob.glob(os.path.join(build, "test-results", "*.xml")):
        binary = binary_of.get(os.path.basename(report))
        if not binary:
            continue
        try:
            root = ET.parse(report).getroot()
        except ET.ParseError:
            continue
        for case in root.iter("testcase"):
            name = f"{case.get('classname')}.{case.get('name')}"
            rows[(binary, name)] = float(case.get("time") or 0)
    if not rows:
        raise SystemExit(f"test-costs: no reports of a test run in {build}/test-results")
    with open(table + ".tmp", "w") as fh:
        fh.write("# What each test costs, in seconds (scripts/test-costs.py): only for cutting and ordering groups.\n")
        for (binary, name), secs in sorted(rows.items()):
            if secs >= MIN_SECONDS:
                fh.write(f"{binary}\t{name}\t{secs:.3f}\n")
    os.replace(table + ".tmp", table)
    listed = sum(1 for secs in rows.values() if secs >= MIN_SECONDS)
    print(f"test-costs: {listed} of {len(rows)} tests in {table}")


if __name__ == "__main__":
    main()
