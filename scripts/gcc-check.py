#!/usr/bin/env python3
"""Compiles the test and benchmark sources of a build with GCC, front end only
(-fsyntax-only), so that a construct only clang accepts fails the check: the
sanitizer build compiles them with clang and the i386 build's tests are
clang's too.  Reads the build's compile_commands.json (its unity units and
the files compiled on their own), runs g++ in place of the compiler with the
same defines, include folders and language level, JOBS at a time, and prints
the errors of every unit that fails.  GoogleTest's header and the
driver's and the machine model's main headers, about two thirds of a test
unit's front-end time, are parsed once into a precompiled header
(BUILD_DIR/gcc-check/) that every test and benchmark unit includes first
(a benchmark includes the same main headers); a unit that
fails with it is compiled again without it, and only a unit that fails
both ways fails the check (a test may define what those headers define).

The units start longest first (by the seconds each took in the last run,
BUILD_DIR/gcc-check/times.tsv, else by the bytes of their sources), so that
no long unit starts last and leaves the other processors idle; the longest
of all starts at once without the header, beside the header's own build.

  scripts/gcc-check.py BUILD_DIR [--jobs N] [--only REGEX]

--only keeps the units whose target or file matches REGEX (e.g. test_dc).

Exits 1 when a unit does not compile."""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

# The headers most test units include, besides GoogleTest's.
COMMON_HEADERS = ["sim/machine.h", "sim/gpu/gpu.h", "drivers/gpu/drm/dov/zeduve/zeduve.h"]

UNIT = re.compile(r"CMakeFiles/(test|bench)_[^/]+\.dir/")
UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def gcc_command(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = ["g++", "-fsyntax-only"]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        # -Xclang pairs are the build's own precompiled header (clang's);
        # this check makes GCC's.
        if a in ("-o", "-MF", "-MT", "-MQ", "-Xclang"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD", "-Winvalid-pch") or a.startswith(("-fsanitize", "-fno-sanitize", "-g", "-O")):
            continue
        out.append(a)
    return out


def precompile_gtest(build, entry):
    """Makes the precompiled GoogleTest header with the flags of a test unit;
    returns the -include option of it, or [] when it cannot be made (the
    units then parse the header themselves)."""
    folder = os.path.join(os.path.abspath(build), "gcc-check")
    header = os.path.join(folder, "tests_first.h")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(header, "w") as f:
        f.write("#include <gtest/gtest.h>\n")
        for h in COMMON_HEADERS:
            if os.path.exists(os.path.join(root, h)):
                f.write('#include "%s"\n' % h)
    cmd = gcc_command(entry)
    cmd = [a for a in cmd if a not in ("-fsyntax-only", entry["file"])]
    cmd += ["-x", "c++-header", header, "-o", header + ".gch"]
    p = subprocess.run(cmd, cwd=entry["directory"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return ["-include", header] if p.returncode == 0 else []


def last_times(path):
    """The seconds each unit took in the last run, by file."""
    times = {}
    try:
        with open(path) as f:
            for line in f:
                name, _, took = line.rstrip("\n").partition("\t")
                times[name] = float(took)
    except (OSError, ValueError):
        return {}
    return times


def unit_cost(entry, times):
    """A unit's expected cost: its seconds in the last run, else the bytes
    of its sources (a unity unit's included files), in about a second per
    50 KB."""
    name = entry["file"]
    if name in times:
        return times[name]
    files = [name]
    if "/Unity/" in name:
        try:
            with open(name) as f:
                files = UNITY_INCLUDE.findall(f.read()) or [name]
        except OSError:
            pass
    size = 0
    for path in files:
        try:
            size += os.path.getsize(path)
        except OSError:
            pass
    return 0.5 + size / 50000.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--only", default="")
    a = ap.parse_args()
    with open(os.path.join(a.build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if UNIT.search(e.get("output", "") or e.get("command", ""))]
    if a.only:
        entries = [e for e in entries if re.search(a.only, (e.get("output", "") or e.get("command", "")) + e["file"])]
    if not entries:
        print("gcc-check: no test units in %s/compile_commands.json" % a.build, file=sys.stderr)
        return 1

    tests = [e for e in entries if "CMakeFiles/test_" in (e.get("output", "") or e.get("command", ""))]
    os.makedirs(os.path.join(os.path.abspath(a.build), "gcc-check"), exist_ok=True)
    times_file = os.path.join(os.path.abspath(a.build), "gcc-check", "times.tsv")
    times = last_times(times_file)
    entries.sort(key=lambda e: unit_cost(e, times), reverse=True)
    jobs = max(1, a.jobs)
    pch_made = []

    def make_pch():
        pch_made.append(precompile_gtest(a.build, tests[0]) if tests else [])

    def compile_unit(e, pch):
        cmd = gcc_command(e)
        t0 = time.monotonic()
        p = subprocess.run(cmd[:2] + pch + cmd[2:], cwd=e["directory"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if p.returncode and pch:
            p = subprocess.run(cmd, cwd=e["directory"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return e["file"], p.returncode, p.stdout, time.monotonic() - t0

    failed = 0
    seconds = {}
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        # The header takes one processor for a few seconds; the longest unit
        # fills another meanwhile, parsing the headers itself.
        header = pool.submit(make_pch)
        first = [pool.submit(compile_unit, entries[0], [])] if jobs > 1 else []

        def after_header(e):
            header.result()
            return compile_unit(e, pch_made[0])
        rest = [pool.submit(after_header, e) for e in entries[len(first):]]
        for f in first + rest:
            name, rc, text, took = f.result()
            seconds[name] = took
            if rc:
                failed += 1
                print("gcc-check: %s does not compile with GCC:\n%s" % (os.path.relpath(name), text))
    header.result()
    # A run of some units (--only) keeps the others' seconds.
    times.update(seconds)
    with open(times_file, "w") as f:
        for name, took in sorted(times.items()):
            f.write("%s\t%.2f\n" % (name, took))
    print("gcc-check: %d units compiled with %s, %d failed" %
          (len(entries), subprocess.run(["g++", "-dumpfullversion"], stdout=subprocess.PIPE, text=True).stdout.strip()
           or "g++", failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
