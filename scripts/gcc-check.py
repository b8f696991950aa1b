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

Units compile in groups: the units of a group, as GROUPS_FILE
(scripts/gcc-check-groups.txt) lists them, are included one after the other
into one source (BUILD_DIR/gcc-check/groups/), so that GCC's fixed cost of a
unit (the header's pending templates, about a second) and the headers and
templates the units share are paid once a group.  The macros a unit's own
files define are restored after it (#pragma push_macro/pop_macro), and a
unit that defines main (a benchmark) has it renamed for its part of the
group.  A group that fails is no verdict: each of its units is compiled
again alone, and only a unit that fails alone fails the check, with its own
errors.  A group whose units all compile alone is reported as a clash
between them (the table wants sorting again), not as a failure.  A unit the
table does not name (a new test binary or benchmark) compiles alone.

The jobs start longest first (by the seconds each took in the last run,
BUILD_DIR/gcc-check/times.tsv, else by the bytes of their sources), so that
no long job starts last and leaves the other processors idle; the longest
of all starts at once without the header, beside the header's own build.

  scripts/gcc-check.py BUILD_DIR [--jobs N] [--only REGEX] [--groups FILE] [--alone]
  scripts/gcc-check.py BUILD_DIR --make-groups [--jobs N] [--group-seconds S]

--only keeps the units whose target or file matches REGEX (e.g. test_dc);
--alone compiles every unit on its own.
--make-groups sorts the units into groups again and writes the table: units
in path order, each into the first group it is not known to clash with
whose units took at most S seconds alone (default 60) in all; a group that
fails tells by its errors which unit broke (the later one) and, where its
notes name one, which unit it clashes with; the broken unit is taken out
and placed again, until every group compiles.  A unit that took S seconds
or more alone, or that broke four groups, stays alone.

Exits 1 when a unit does not compile."""
import argparse
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time
from concurrent.futures import FIRST_COMPLETED, ThreadPoolExecutor, wait

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GROUPS_FILE = os.path.join(ROOT, "scripts", "gcc-check-groups.txt")

# The headers most test units include, besides GoogleTest's: first, as in the
# build's precompiled header, the tests' own registration macros, so that GCC
# compiles the tests as the build registers them.
COMMON_HEADERS = ["tests/support/test_registration.h", "sim/machine.h", "sim/gpu/gpu.h", "drivers/gpu/drm/dov/zeduve/zeduve.h"]

UNIT = re.compile(r"CMakeFiles/(?:(?:test|bench)_[^/]+|orvbench)\.dir/")
UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)
DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+([A-Za-z_]\w*)", re.M)
MAIN = re.compile(r"^[^\n]*\bmain[ \t]*\([^)\n]*\)[ \t\n]*\{", re.M)
USING_ORV = re.compile(r"^using namespace orv\b", re.M)
# GCC's diagnostics: the include chain, and a located line.
CHAIN = re.compile(r"^(?:In file included from|\s+from) (.+?):(\d+)[,:]$")
LOCATED = re.compile(r"^(.+?):(\d+):(\d+): +(error|fatal error|note|warning|required from|"
                     r"required by|in (?:expansion|instantiation|requirements))\b(.*)$")
CANDIDATE_CLASH = ("ambiguous", "conflicts with", "reference to")
# GCC's collector runs whenever its heap has grown by a few hundred MB; a
# front-end pass keeps nearly everything it allocates, so the collections
# mark much and free little (a sixth of the Display Core tests' unit).  From
# 1 GB on it collects when the heap has doubled: that unit peaks at 2.8 GB
# against 2.6 GB.
COLLECTOR = ["--param", "ggc-min-expand=100", "--param", "ggc-min-heapsize=1048576"]


def gcc_command(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = ["g++", "-fsyntax-only"] + COLLECTOR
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
        # The build's own renaming of a benchmark's main (the program that
        # holds them all): the groups rename it themselves.
        if a in ("-c", "-MD", "-MMD", "-Winvalid-pch") or a.startswith(("-fsanitize", "-fno-sanitize", "-g", "-O", "-Dmain=")):
            continue
        out.append(a)
    return out


def precompile_gtest(build, entry):
    """Makes the precompiled GoogleTest header with the flags of a test unit;
    returns the -include option of it, or [] when it cannot be made (the
    units then parse the header themselves)."""
    folder = os.path.join(os.path.abspath(build), "gcc-check")
    header = os.path.join(folder, "tests_first.h")
    with open(header, "w") as f:
        f.write("#include <gtest/gtest.h>\n")
        for h in COMMON_HEADERS:
            if os.path.exists(os.path.join(ROOT, h)):
                f.write('#include "%s"\n' % h)
    cmd = gcc_command(entry)
    cmd = [a for a in cmd if a not in ("-fsyntax-only", entry["file"])]
    cmd += ["-x", "c++-header", header, "-o", header + ".gch"]
    p = subprocess.run(cmd, cwd=entry["directory"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return ["-include", header] if p.returncode == 0 else []


def last_times(path):
    """The seconds each unit or group took in the last run, by name."""
    times = {}
    try:
        with open(path) as f:
            for line in f:
                name, _, took = line.rstrip("\n").partition("\t")
                times[name] = float(took)
    except (OSError, ValueError):
        return {}
    return times


class Unit:
    """One translation unit of the build: its compile entry, its name in the
    groups table (its path under the build folder or the source tree) and
    its own source files (a unity unit's included files)."""

    def __init__(self, entry, build):
        self.entry = entry
        self.file = entry["file"]
        build = os.path.abspath(build)
        if self.file.startswith(build + os.sep):
            self.key = os.path.relpath(self.file, build)
        else:
            self.key = os.path.relpath(self.file, ROOT)
        self.files = [self.file]
        if "/Unity/" in self.file:
            try:
                with open(self.file) as f:
                    self.files = UNITY_INCLUDE.findall(f.read()) or [self.file]
            except OSError:
                pass
        self.macros = []
        self.defines_main = False
        self.using_rank = 0
        for i, path in enumerate(self.files):
            try:
                with open(path, errors="replace") as f:
                    text = f.read()
            except OSError:
                continue
            for m in DEFINE.findall(text):
                if m not in self.macros:
                    self.macros.append(m)
            self.defines_main = self.defines_main or bool(MAIN.search(text))
            if USING_ORV.search(text):
                # Units whose first file has the directive go last in a
                # group: the directive reaches every unit after it.
                self.using_rank = max(self.using_rank, 2 if i == 0 else 1)

    def cost(self, times):
        """The unit's expected seconds alone: its last run's, else the bytes
        of its sources in about a second per 50 KB."""
        if self.file in times:
            return times[self.file]
        size = 0
        for path in self.files:
            try:
                size += os.path.getsize(path)
            except OSError:
                pass
        return 0.5 + size / 50000.0


def group_name(units):
    return "group:" + hashlib.sha1(" ".join(u.key for u in units).encode()).hexdigest()[:12]


def group_source(units):
    """One source that includes the units in turn, each unit's own macros
    put back as they were after it, main renamed in a unit that defines it."""
    out = ["// Units compiled as one by scripts/gcc-check.py.\n"]
    for i, u in enumerate(units):
        names = list(u.macros) + (["main"] if u.defines_main else [])
        for m in names:
            out.append('#pragma push_macro("%s")\n' % m)
        if u.defines_main:
            out.append("#define main gcc_check_main_%d\n" % i)
        out.append('#include "%s"\n' % u.file)
        for m in reversed(names):
            out.append("#undef %s\n" % m)
            out.append('#pragma pop_macro("%s")\n' % m)
    return "".join(out)


def write_group(build, units):
    folder = os.path.join(os.path.abspath(build), "gcc-check", "groups")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, group_name(units)[len("group:"):] + ".cpp")
    text = group_source(units)
    try:
        with open(path) as f:
            if f.read() == text:
                return path
    except OSError:
        pass
    with open(path, "w") as f:
        f.write(text)
    return path


def read_groups(path):
    """The table: one unit per line, a blank line between groups."""
    groups, cur = [], []
    try:
        with open(path) as f:
            for line in f:
                line = line.strip()
                if line.startswith("#"):
                    continue
                if not line:
                    if cur:
                        groups.append(cur)
                    cur = []
                else:
                    cur.append(line)
    except OSError:
        return []
    if cur:
        groups.append(cur)
    return groups


def write_groups(path, groups):
    with open(path, "w") as f:
        f.write("# Units that GCC compiles as one in scripts/gcc-check.py, one group to a\n"
                "# paragraph, in the order they are included; written by\n"
                "# scripts/gcc-check.py BUILD_DIR --make-groups.  A unit not listed compiles alone.\n")
        for g in groups:
            f.write("\n" + "".join(k + "\n" for k in g))


def run(cmd, cwd):
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return p.returncode, p.stdout


def compile_alone(u, pch):
    """Compiles one unit with the header, and without it when it fails so."""
    cmd = gcc_command(u.entry)
    t0 = time.monotonic()
    rc, text = run(cmd[:2] + pch + cmd[2:], u.entry["directory"])
    if rc and pch:
        rc, text = run(cmd, u.entry["directory"])
    return rc, text, time.monotonic() - t0


def compile_group(build, units, pch):
    path = write_group(build, units)
    cmd = [a for a in gcc_command(units[0].entry) if a != units[0].file]
    t0 = time.monotonic()
    rc, text = run(cmd[:2] + pch + cmd[2:] + [path], units[0].entry["directory"])
    return rc, text, time.monotonic() - t0, path


def clashes(text, group_path, units):
    """Reads a failed group's diagnostics: for each error, the unit it lies
    in (the victim) and the units its notes point at.  Returns a list of
    (victim index, set of other indexes, message)."""
    own = {}
    for i, u in enumerate(units):
        for path in u.files:
            own.setdefault(os.path.realpath(path), i)
    group_path = os.path.realpath(group_path)
    chain_unit = None
    chain = []
    out = []
    context = []  # units of the "required from" lines before the error
    for line in text.splitlines():
        m = CHAIN.match(line)
        if m:
            if line.startswith("In file included from"):
                chain = []
            chain.append((os.path.realpath(m.group(1)), int(m.group(2))))
            continue
        if chain:
            chain_unit = None
            for path, lineno in chain:
                if path == group_path:
                    # The group source includes a unit on every fourth line at most;
                    # find the unit by the include line's text.
                    chain_unit = unit_at_line(group_path, lineno, units)
            chain = []
        m = LOCATED.match(line)
        if not m:
            if re.match(r"^.+?: (In |At global scope)", line):
                context = []
            continue
        path, kind = os.path.realpath(m.group(1)), m.group(4)
        where = own.get(path, chain_unit)
        if kind.startswith(("required", "in ")):
            if where is not None:
                context.append(where)
            continue
        if kind in ("error", "fatal error"):
            victim = own.get(path)
            if victim is None and context:
                victim = context[-1]
            if victim is None:
                victim = chain_unit
            out.append([victim, set(), m.group(5).strip()])
            context = []
        elif kind == "note" and out and where is not None and where != out[-1][0]:
            out[-1][1].add(where)
    return out


_group_lines = {}


def unit_at_line(path, lineno, units):
    if path not in _group_lines:
        with open(path) as f:
            _group_lines[path] = f.read().splitlines()
    lines = _group_lines[path]
    if 0 < lineno <= len(lines):
        m = re.match(r'#include "(.+)"$', lines[lineno - 1])
        if m:
            for i, u in enumerate(units):
                if u.file == m.group(1):
                    return i
    return None


def order_group(units):
    return sorted(units, key=lambda u: (u.using_rank, u.key))


def make_groups(a, units, times, pch, times_file):
    """Sorts the units into groups that compile (see the module's text)."""
    jobs = max(1, a.jobs)
    missing = [u for u in units if u.file not in times]
    failed_alone = set()
    if missing:
        print("gcc-check: compiling %d units alone for their times" % len(missing))
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            for u, (rc, _, took) in zip(missing, pool.map(lambda u: compile_alone(u, pch), missing)):
                times[u.file] = took
                if rc:
                    failed_alone.add(u.key)
        save_times(times_file, times)
    cap = a.group_seconds
    cost = {u.key: u.cost(times) for u in units}
    by_key = {u.key: u for u in units}
    alone = set(failed_alone) | {k for k, c in cost.items() if c >= cap}
    conflict = set()
    broke = {}
    groups = []

    def place(k):
        for g in groups:
            if sum(cost[o] for o in g) + cost[k] <= cap and \
                    not any((k, o) in conflict or (o, k) in conflict for o in g):
                g.append(k)
                return g
        g = [k]
        groups.append(g)
        return g

    dirty = []
    for u in sorted(units, key=lambda u: u.key):
        if u.key not in alone:
            g = place(u.key)
            if g not in dirty:
                dirty.append(g)
    rounds = 0
    log_file = os.path.join(os.path.dirname(times_file), "make-groups.log")
    open(log_file, "w").close()
    while True:
        todo = [g for g in groups if len(g) > 1 and any(g is d for d in dirty)]
        dirty = []
        if not todo:
            break
        rounds += 1
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            results = list(pool.map(lambda g: compile_group(a.build, order_group([by_key[k] for k in g]), pch), todo))
        victims = []
        for g, (rc, text, took, path) in zip(todo, results):
            members = order_group([by_key[k] for k in g])
            if rc == 0:
                times[group_name(members)] = took
                continue
            found = clashes(text, path, members)
            with open(log_file, "a") as log:
                log.write("=== round %d, %s\n" % (rounds + 0, " ".join(u.key for u in members)))
                for victim, others, message in found:
                    log.write("%s <- %s: %s\n" % (members[victim].key if victim is not None else "?",
                                                   " ".join(members[o].key for o in sorted(others)), message))
            out = set()
            for victim, others, message in found:
                if victim is None:
                    continue
                if not others:
                    # No note names the other side: a directive or a macro of an
                    # earlier unit; it clashes with every unit before it that
                    # has the directive, or else with every unit before it.
                    before = range(victim)
                    others = {i for i in before if members[i].using_rank} if \
                        any(w in message for w in CANDIDATE_CLASH) else set()
                    others = others or set(before)
                if not others:
                    # The first unit of the group fails: alone it fails too.
                    alone.add(members[victim].key)
                for o in others:
                    conflict.add((members[victim].key, members[o].key))
                out.add(members[victim].key)
            if not out:
                out.add(members[-1].key)
                for o in members[:-1]:
                    conflict.add((members[-1].key, o.key))
            print("gcc-check: round %d: %d units, %d taken out (%s)" %
                  (rounds, len(g), len(out), ", ".join(sorted(out))))
            for k in out:
                g.remove(k)
                victims.append(k)
            dirty.append(g)
        for k in victims:
            broke[k] = broke.get(k, 0) + 1
            if broke[k] >= 4 or k in alone:
                alone.add(k)
                continue
            g = place(k)
            if not any(g is d for d in dirty):
                dirty.append(g)
        groups = [g for g in groups if g]
    save_times(times_file, times)
    table = [[u.key for u in order_group([by_key[k] for k in g])] for g in groups if len(g) > 1]
    table.sort(key=lambda g: g[0])
    write_groups(a.groups, table)
    singles = [k for k in sorted(by_key) if not any(k in g for g in table)]
    print("gcc-check: %d groups of %d units written to %s in %d rounds; alone: %s" %
          (len(table), sum(len(g) for g in table), os.path.relpath(a.groups), rounds, ", ".join(singles)))
    return 0


def save_times(path, times):
    with open(path, "w") as f:
        for name, took in sorted(times.items()):
            f.write("%s\t%.2f\n" % (name, took))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--only", default="")
    ap.add_argument("--groups", default=GROUPS_FILE)
    ap.add_argument("--alone", action="store_true")
    ap.add_argument("--make-groups", action="store_true")
    ap.add_argument("--group-seconds", type=float, default=60.0)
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
    units = [Unit(e, a.build) for e in entries]
    jobs = max(1, a.jobs)
    if a.make_groups:
        return make_groups(a, units, times, precompile_gtest(a.build, tests[0]) if tests else [], times_file)

    # The jobs: the table's groups (of the units present), the other units alone.
    by_key = {u.key: u for u in units}
    plan = []
    grouped = set()
    if not a.alone:
        for g in read_groups(a.groups):
            members = [by_key[k] for k in g if k in by_key and k not in grouped]
            grouped.update(u.key for u in members)
            if len(members) > 1:
                plan.append(members)
            elif members:
                grouped.discard(members[0].key)
    plan += [[u] for u in units if u.key not in grouped]

    def job_cost(job):
        if len(job) == 1:
            return job[0].cost(times)
        return times.get(group_name(job), 0.55 * sum(u.cost(times) for u in job))
    plan.sort(key=job_cost, reverse=True)
    pch_made = []

    def make_pch():
        pch_made.append(precompile_gtest(a.build, tests[0]) if tests else [])

    def run_job(job, with_pch):
        if with_pch:
            header.result()
        pch = pch_made[0] if with_pch else []
        if len(job) == 1:
            rc, text, took = compile_alone(job[0], pch)
            return job, rc, text, took
        rc, text, took, _ = compile_group(a.build, job, pch)
        return job, rc, text, took

    failed = 0
    failed_files = set()
    clashed = []
    seconds = {}
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        # The header takes one processor for a few seconds; the longest job
        # fills another meanwhile, parsing the headers itself.
        header = pool.submit(make_pch)
        pending = set()
        for i, job in enumerate(plan):
            pending.add(pool.submit(run_job, job, not (i == 0 and jobs > 1)))
        while pending:
            done, pending = wait(pending, return_when=FIRST_COMPLETED)
            for f in done:
                job, rc, text, took = f.result()
                if len(job) > 1:
                    seconds[group_name(job)] = took
                    if rc:
                        # No verdict: each unit of the group compiles alone.
                        clashed.append(job)
                        for u in job:
                            pending.add(pool.submit(run_job, [u], True))
                    continue
                seconds[job[0].file] = took
                if rc:
                    failed += 1
                    failed_files.add(job[0].file)
                    own = {os.path.realpath(f) for f in job[0].files}
                    where = sorted({os.path.relpath(m.group(1), ROOT) for m in map(LOCATED.match, text.splitlines())
                                    if m and m.group(4) in ("error", "fatal error")
                                    and os.path.realpath(m.group(1)) in own})
                    print("gcc-check: %s does not compile with GCC%s:\n%s" % (
                        os.path.relpath(job[0].file), " (errors in %s)" % ", ".join(where) if where else "", text))
    header.result()
    for job in clashed:
        bad = [u for u in job if u.file in failed_files]
        if bad:
            print("gcc-check: the group of %s did not compile; compiled alone, %s failed (above)"
                  % (", ".join(u.key for u in job), ", ".join(u.key for u in bad)))
        else:
            print("gcc-check: the group of %s did not compile, but each of its units compiles alone: "
                  "they clash with each other (no failure); scripts/gcc-check.py BUILD_DIR --make-groups "
                  "sorts the groups again" % ", ".join(u.key for u in job))
    # A run of some units (--only) keeps the others' seconds.
    times.update(seconds)
    save_times(times_file, times)
    print("gcc-check: %d units in %d jobs compiled with %s, %d failed" %
          (len(units), len(plan), subprocess.run(["g++", "-dumpfullversion"], stdout=subprocess.PIPE,
                                                   text=True).stdout.strip() or "g++", failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
