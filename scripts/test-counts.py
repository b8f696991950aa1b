#!/usr/bin/env python3
"""Counts the tests of a ctest run whose tests run in groups.

usage: test-counts.py CTEST_LOG RESULTS_DIR
Reads each finished CTest test from the log.  A group (scripts/gtest-groups.py)
counts its GoogleTest tests from the JSON report it wrote: a test that failed
counts failed, every other one (skipped ones too) passed.  A group that failed
with no failing test in its report (a crash, a time-out, a leak reported at
exit, no report at all) counts one failure more, and so does a group that
ran no test.  A plain CTest test counts
one.  Prints "PASSED FAILED GROUPS".
"""
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from importlib import import_module

report_name = import_module("gtest-groups").report_name

LINE = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (.+?) \.+\s*(\*{3})?(\S+)")


def report_counts(path):
    with open(path) as fh:
        data = json.load(fh)
    tests = failed = 0
    for suite in data.get("testsuites", []):
        for case in suite.get("testsuite", []):
            if case.get("status") == "NOTRUN":
                continue
            tests += 1
            if case.get("failures"):
                failed += 1
    return tests, failed


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    log, results = sys.argv[1:]
    passed = failed = groups = 0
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
                    tests, bad = report_counts(path)
                except (OSError, ValueError):
                    tests, bad = 0, 0
                    ok = False
                passed += tests - bad
                failed += bad
                if (not ok and bad == 0) or tests == 0:
                    failed += 1
            elif ok:
                passed += 1
            else:
                failed += 1
    print(passed, failed, groups)


if __name__ == "__main__":
    main()
