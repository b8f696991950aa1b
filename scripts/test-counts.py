#!/usr/bin/env python3
"""Counts the tests of a ctest run whose tests run in groups.

usage: test-counts.py CTEST_LOG RESULTS_DIR
Reads each finished CTest test from the log.  A group (scripts/gtest-groups.py)
counts its GoogleTest tests from the XML report it wrote: a test that failed
counts failed, a skipped one skipped, every other one passed.  A group that
failed with no failing test in its report (a crash, a time-out, a leak
reported at exit, no report at all) counts one failure more, and so does a
group that ran no test.  A plain CTest test counts one.  Prints
"PASSED FAILED GROUPS SKIPPED" on its first line, then one line
"skipped: TEST: REASON" for each skipped test.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from importlib import import_module

report_name = import_module("gtest-groups").report_name

LINE = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (.+?) \.+\s*(\*{3})?(\S+)")


def report_counts(path):
    """Tests run, failed, and the skipped ones as (name, reason)."""
    root = ET.parse(path).getroot()
    tests = failed = 0
    skipped = []
    for suite in root.iter("testsuite"):
        for case in suite.iter("testcase"):
            if case.get("status") == "notrun":
                continue
            tests += 1
            if case.find("failure") is not None:
                failed += 1
            elif case.get("result") == "skipped":
                skip = case.find("skipped")
                reason = skip.get("message", "") if skip is not None else ""
                # The message is "FILE:LINE" and the reason on the next line.
                reason = reason.split("\n", 1)[-1].strip() or "no reason given"
                skipped.append((f"{suite.get('name')}.{case.get('name')}", reason))
    return tests, failed, skipped


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    log, results = sys.argv[1:]
    passed = failed = groups = 0
    skipped = []
    with open(log, errors="replace") as fh:
        for line in fh:
            m = LINE.match(line)
            if not m:
                continue
            title, ok = m.group(1), m.group(3) == "Passed"
            groups += 1
            path = os.path.join(results, report_name(title))
            if os.path.exists(path):
                try:
                    tests, bad, skips = report_counts(path)
                except (OSError, ET.ParseError):
                    tests, bad, skips = 0, 0, []
                    ok = False
                passed += tests - bad - len(skips)
                failed += bad
                skipped += skips
                if (not ok and bad == 0) or tests == 0:
                    failed += 1
            elif ok:
                passed += 1
            else:
                failed += 1
    print(passed, failed, groups, len(skipped))
    for name, reason in skipped:
        print(f"skipped: {name}: {reason}")


if __name__ == "__main__":
    main()
