#!/usr/bin/env python3
"""Lists a GoogleTest binary's tests and writes the CTest file that runs them
in groups: the binary's tests, in their order, a few to a process.

A test process's start (the sanitizer runtime's set-up and its leak check at
exit, or the emulator's start for the i386 build) costs about as much as a
short test, so running each test in a process of its own spends half of a
test run on starts.  Each group is one CTest test named after its first and last
test; it writes GoogleTest's JSON report into the results
folder, from which scripts/test-counts.py counts the tests themselves.

Groups are cut by cost too: tests/test-costs.tsv (scripts/test-costs.py)
says what each test took in one sanitizer run, and a group closes before a
test that would take it past GROUP_SECONDS, so a run of long tests (board
stories of a few seconds each, a group of them half a minute) spreads over
several processes instead of one that may run alone at the end of the run.  Each group's CTest COST is the
sum of its tests' (and a process start), so ctest starts the longest groups
first and the short ones fill the processors at the end.  The table only
cuts and orders: a test missing from it counts as a short one, and every
listed test runs.

Every group carries two labels: its binary's name, and its kind (KINDS
below: "matrix", "scenario", "program", "model" or "unit"), so that
`ctest -L scenario` runs one kind.  A group never spans two kinds.

usage: gtest-groups.py EXE CTEST_FILE RESULTS_DIR GROUP_SIZE TIMEOUT [EMULATOR...]
TIMEOUT is one test's bound in seconds; a group's is that times its number of
tests, at most four times.  A group of one test gets no bound of its own: it
has ctest's --timeout.
A GROUP_SIZE of 1 gives one CTest test per test, named as the test.
"""
import hashlib
import os
import subprocess
import sys


def list_tests(cmd):
    out = subprocess.run(cmd + ["--gtest_list_tests"], capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        sys.stderr.write(out.stdout + out.stderr)
        raise SystemExit(f"gtest-groups: listing the tests of {cmd[-1]} failed ({out.returncode})")
    suites = []
    for line in out.stdout.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#", 1)[0].strip()
            if suite.endswith("."):
                suite = suite[:-1]
            suites.append((suite, []))
        elif suites:
            name = line.split("#", 1)[0].strip()
            if name:
                suites[-1][1].append(name)
    return suites


def report_name(title):
    """The JSON report of the group named TITLE (scripts/test-counts.py reads
    it): the title's letters, cut to fit a file name, and a hash of the whole."""
    plain = "".join(c if c.isalnum() or c in "._-" else "_" for c in title)[:160]
    return f"{plain}.{hashlib.sha1(title.encode()).hexdigest()[:12]}.xml"


def quote(text):
    # CMake bracket argument: no escaping inside.
    return "[==[" + text + "]==]"


MAX_GROUPS = 48

# The kind of a test, by its binary and, in the board tests, by its suite:
# the boot matrix's rows, the boards' stories after start-up (scenario and
# panel rows), programs on live boards, the machine model's own tests, and
# everything else (the driver's code on a rig or a booted board below the
# service).
KINDS = {"test_programs": "program", "test_gpu_model": "model", "test_sim": "model"}


# Seconds of the table a group may hold before it closes (a test longer
# than that is a group of its own), what a process's start and end add, and
# what a test the table does not know counts.
GROUP_SECONDS = 16.0
START_SECONDS = 0.3
UNKNOWN_SECONDS = 0.05


def load_costs(target):
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "test-costs.tsv")
    costs = {}
    try:
        with open(table) as fh:
            for line in fh:
                parts = line.rstrip("\n").split("\t")
                if len(parts) == 3 and parts[0] == target:
                    try:
                        costs[parts[1]] = float(parts[2])
                    except ValueError:
                        pass
    except OSError:
        pass
    return costs


def kind_of(target, suite):
    if target == "test_boards":
        return "matrix" if "BoardMatrix" in suite else "scenario"
    return KINDS.get(target, "unit")


def main():
    if len(sys.argv) < 6:
        raise SystemExit(__doc__)
    exe, ctest_file, results, size, timeout = sys.argv[1:6]
    emulator = sys.argv[6:]
    size = max(1, int(size))
    cmd = emulator + [exe]
    target = os.path.basename(exe)
    lines = []
    # The binary's tests in their order, cut into groups of SIZE; a group
    # may span suites, so a binary of many small suites still starts few
    # processes.
    names = [(f"{suite}.{t}", kind_of(target, suite)) for suite, tests in list_tests(cmd) for t in tests
             if not t.startswith("DISABLED_") and not suite.split("/")[-1].startswith("DISABLED_")]
    # A binary of very many tests (the Display Core's, some 2,400) starts
    # slowly, most of all under the emulator, which translates its large
    # test-registration code anew in every process (about a second each):
    # it runs in at most MAX_GROUPS processes, in larger groups.
    if size > 1:
        size = max(size, -(-len(names) // MAX_GROUPS))
    costs = load_costs(target)
    chunks = []
    for name, kind in names:
        cost = costs.get(name, UNKNOWN_SECONDS)
        if (not chunks or len(chunks[-1][1]) == size or chunks[-1][0] != kind
                or (size > 1 and chunks[-1][1] and chunks[-1][2] + cost > GROUP_SECONDS)):
            chunks.append([kind, [], 0.0])
        chunks[-1][1].append(name)
        chunks[-1][2] += cost
    for kind, chunk, cost in chunks:
        title = chunk[0] if len(chunk) == 1 else f"{chunk[0]}..{chunk[-1]}"
        report = os.path.join(results, report_name(title))
        args = " ".join(quote(a) for a in cmd + [f"--gtest_filter={':'.join(chunk)}",
                                                f"--gtest_output=xml:{report}"])
        lines.append(f"add_test({quote(title)} {args})")
        # Each test keeps its own bound, up to four of them for a group.  A
        # test alone in its process takes the bound ctest is given
        # (--timeout), so a caller can shorten it.
        props = (f"COST {cost + START_SECONDS:.2f} LABELS {quote(target + ';' + kind)} "
                 f"WORKING_DIRECTORY {quote(os.path.dirname(exe))}")
        if len(chunk) > 1:
            props = f"TIMEOUT {int(timeout) * min(len(chunk), 4)} {props}"
        lines.append(f"set_tests_properties({quote(title)} PROPERTIES {props})")
    tmp = ctest_file + ".tmp"
    with open(tmp, "w") as fh:
        fh.write("\n".join(lines) + "\n")
    os.replace(tmp, ctest_file)


if __name__ == "__main__":
    main()
