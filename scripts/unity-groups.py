#!/usr/bin/env python3
"""Sorts the driver's and the machine model's files into the translation
units of their batched build (ORV_LIB_UNITY) and writes cmake/unity-groups.txt
("GROUP PATH" lines; CMake gives each listed file that group, and a file not
listed compiles on its own).

Two files go into one unit only when
  - they define no file-local function of the same name (the names come from
    the files' own objects, compiled at -O0 so that every function used is
    emitted): an overload from a neighbour would otherwise take a call
    silently;
  - the unit compiles, front end only, in every configuration given: the
    sanitizer build's (clang, 64-bit), the i386 build's and the image's
    (GCC, 32-bit), and no file redefines a macro an earlier one left
    defined (clang's error; GCC only warns, and its warning counts here,
    since a macro under a 32-bit or image-only condition never meets
    clang).  A unit that fails tells
    by its errors which two files clash; a file whose error names no earlier
    file clashes with every file before it in that unit.  The
    configurations are tried in the order given, and a unit one refuses
    is sorted again before the next sees it (GCC can spend minutes on the
    errors of a unit clang has already refused);
  - in the image, they are both floating-point files or both not (the image
    compiles the two kinds with different flags);
  - of the model, they both hold the tests' hot paths (ORV_MODEL_HOT_REGEX
    in CMakeLists.txt) or neither does (the check's sanitizer build compiles
    the two kinds at different levels);
  - with --min-folder N, they lie in one subsystem: the same folder, where a
    folder holding fewer than N files (its subfolders' included) counts as
    part of its parent.  Off by default: every test binary boots the driver
    through the model and so links nearly all of the driver whatever the
    groups hold, and the folder-bound groups left more files alone (their
    neighbours in a folder share more helper names) and compiled slower.
It repeats until every unit compiles, at most --rounds times; a file that
still clashes then compiles on its own.

  scripts/unity-groups.py BUILD_DIR... [--jobs N] [--batch N] [--rounds N] [--min-folder N] [--libs L,...] [--out FILE]

--libs orvmachine sorts the model's files only and keeps the driver's groups as
the list has them.

Each BUILD_DIR is a build configured with -DORV_LIB_UNITY=OFF (so its
compile_commands.json lists every file); the first must be a clang build.
Run it after adding driver or model files; until then a new file simply
compiles on its own."""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBS = {"orvdriver": "d", "orvmachine": "m"}
FPU = re.compile(r"/dml/|/calcs/|/dsc/rc_calc|/orvgfx/selftest_fpu")


def model_hot_regex():
    """The model files that keep -O1 when the rest of the model is built at
    another level (ORV_MODEL_HOT_REGEX in CMakeLists.txt)."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        m = re.search(r'set\(ORV_MODEL_HOT_REGEX "([^"]*)"', f.read())
    return re.compile(m.group(1)) if m else None


# GCC gives a macro's locations without a column.
LOCATION = re.compile(r"^(/[^:]+\.cpp):(\d+):(?:\d+:)? (error|warning|note): (.*)$")
# GCC only warns when a later file redefines a macro (clang's sanitizer build
# makes it an error): a macro a file leaves defined changes what the files
# after it in the unit mean, so it counts as an error in every compiler.
REDEFINED = re.compile(r'^"[^"]+" redefined')


def entries(build):
    with open(os.path.join(build, "compile_commands.json")) as f:
        out = {}
        for e in json.load(f):
            cmd = e.get("command") or " ".join(map(shlex.quote, e["arguments"]))
            for lib in LIBS:
                # The model's hot files are a library of their own where the
                # rest of the model is built at another level.
                if re.search(r"CMakeFiles/%s(hot)?\.dir/" % lib, cmd) and e["file"].endswith(".cpp"):
                    out[os.path.relpath(e["file"], ROOT)] = (lib, e["directory"], shlex.split(cmd))
        return out


def strip_output(args):
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD"):
            continue
        out.append(a)
    return out


def local_functions(e, tmp):
    """The file-local functions a file defines, without their parameters."""
    lib, directory, args = e
    obj = os.path.join(tmp, "%d.o" % abs(hash(args[-1])))
    cmd = [a for a in strip_output(args) if not a.startswith(("-O", "-g", "-fsanitize"))]
    cmd += ["-O0", "-g0", "-c", "-o", obj]
    p = subprocess.run(cmd, cwd=directory, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if p.returncode:
        return None
    nm = subprocess.run(["nm", "-C", "--defined-only", obj], stdout=subprocess.PIPE, text=True).stdout
    os.unlink(obj)
    names = set()
    for line in nm.splitlines():
        parts = line.split(" ", 2)
        if len(parts) < 3 or parts[1] != "t":
            continue
        name = parts[2].replace("(anonymous namespace)", "{anon}")
        name = name.split("(")[0]
        # A library template's instance is file-local only because one of
        # its arguments is a file's own type (a lambda held in a
        # std::function, say): two files' instances are different functions
        # in one unit too, and the name cut at its first "(" says nothing.
        if name.startswith(("asan.", "sancov.", "__cxx_global", "_GLOBAL__", "__", "std::")) or "::$_" in name:
            continue
        names.add(name)
    return names


def unit_source(files):
    return "".join('#include "%s"\n' % os.path.join(ROOT, f) for f in files)


def check_unit(build_entries, files, tmp, tag):
    """Compiles a unit front end only in each configuration; returns the
    clashes (later file, earlier file or None) its errors show."""
    clashes = set()
    src = os.path.join(tmp, "%s.cxx" % tag)
    with open(src, "w") as f:
        f.write(unit_source(files))
    for ents in build_entries:
        e = ents.get(files[0])
        if e is None:
            continue
        lib, directory, args = e
        cmd = strip_output(args)[:-1] + ["-fsyntax-only", src]
        if "clang" in os.path.basename(cmd[0]):
            cmd.insert(1, "-ferror-limit=0")
            cmd.insert(1, "-Werror=macro-redefined")
        p = subprocess.run(cmd, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        redefined = any(REDEFINED.match(m.group(4)) for m in map(LOCATION.match, p.stdout.splitlines())
                        if m and m.group(3) == "warning")
        if p.returncode == 0 and not redefined:
            continue
        last_error = None
        found = False
        for line in p.stdout.splitlines():
            m = LOCATION.match(line)
            if not m:
                continue
            path = os.path.relpath(m.group(1), ROOT)
            if m.group(3) == "warning" and not REDEFINED.match(m.group(4)):
                last_error = None
                continue
            if m.group(3) in ("error", "warning"):
                if path in files:
                    last_error = path
                    clashes.add((path, None))
                    found = True
            elif last_error and path in files and path != last_error:
                clashes.discard((last_error, None))
                clashes.add((last_error, path))
        if not found:
            # An error outside the unit's own files (a header): blame the last file.
            clashes.add((files[-1], None))
        # The next configuration checks the unit once it compiles here:
        # GCC can take minutes over the errors of a unit clang has refused.
        break
    return clashes


def subsystems(files, smallest):
    """Each file's subsystem: its folder, or the nearest enclosing folder
    that holds at least `smallest` files of the list, counting subfolders;
    one subsystem for all when `smallest` is 0."""
    if smallest <= 0:
        return {f: "" for f in files}
    under = {}
    for f in files:
        d = os.path.dirname(f)
        while d:
            under[d] = under.get(d, 0) + 1
            d = os.path.dirname(d)
    out = {}
    for f in files:
        d = os.path.dirname(f)
        while under[d] < smallest and os.path.dirname(d):
            d = os.path.dirname(d)
        out[f] = d
    return out


def pack(order, names, clash, batch, kind):
    """Greedy: each file goes to the first open unit of its kind it clashes
    with no file of; a unit closes when full."""
    groups = []
    for f in order:
        placed = False
        for g in groups:
            if len(g) >= batch or kind(g[0]) != kind(f):
                continue
            if any((f, o) in clash or (o, f) in clash or (names.get(f) and names.get(o) and names[f] & names[o])
                   for o in g):
                continue
            if any((f, None) in clash and o in clash[(f, None)] for o in g):
                continue
            g.append(f)
            placed = True
            break
        if not placed:
            groups.append([f])
    return groups


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("builds", nargs="+")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--batch", type=int, default=16)
    ap.add_argument("--rounds", type=int, default=40,
                    help="rounds of sorting; files that still clash then compile on their own")
    ap.add_argument("--out", default=os.path.join(ROOT, "cmake", "unity-groups.txt"),
                    help="the list to write")
    ap.add_argument("--libs", default=",".join(LIBS),
                    help="the libraries to sort (comma-separated); the groups of the others are kept from --out")
    ap.add_argument("--min-folder", type=int, default=0,
                    help="keep groups within a folder; one with fewer files than this counts as its parent's (0: off)")
    a = ap.parse_args()
    libs = a.libs.split(",")
    for lib in libs:
        if lib not in LIBS:
            ap.error("unknown library %s" % lib)
    build_entries = [{f: e for f, e in entries(b).items() if e[0] in libs} for b in a.builds]
    # The groups of the libraries not sorted now, as the list has them.
    kept = []
    if os.path.exists(a.out):
        with open(a.out) as f:
            kept = [line for line in f if line[:1] in {LIBS[l] for l in LIBS if l not in libs}
                    and re.match(r"^[a-z]+[0-9]+ ", line)]
    first = build_entries[0]
    order = sorted(first)
    subsystem = subsystems(order, a.min_folder)
    # A hot model file and a cold one never share a unit: the unit's level
    # is the level of its files.
    hot = model_hot_regex()
    kind = lambda f: (first[f][0], bool(FPU.search("/" + f)), subsystem[f],
                      first[f][0] == "orvmachine" and bool(hot and hot.search(f)))
    with tempfile.TemporaryDirectory() as tmp:
        cache_path = os.path.join(a.builds[0], "unity-names.json")
        try:
            with open(cache_path) as f:
                cache = json.load(f)
        except (OSError, ValueError):
            cache = {}
        stamp = lambda f: str(os.stat(os.path.join(ROOT, f)).st_mtime_ns)
        todo = [f for f in order if cache.get(f, [None])[0] != stamp(f)]
        with ThreadPoolExecutor(a.jobs) as pool:
            for f, n in zip(todo, pool.map(lambda f: local_functions(first[f], tmp), todo)):
                cache[f] = [stamp(f), sorted(n) if n is not None else None]
        with open(cache_path, "w") as f:
            json.dump(cache, f)
        got = {f: (set(cache[f][1]) if cache[f][1] is not None else None) for f in order}
        solo = sorted(f for f, n in got.items() if n is None)
        order = [f for f in order if f not in solo]
        names = {f: n for f, n in got.items() if n}
        # clash[(f, o)]: f may not follow o; clash[(f, None)]: files f may not follow.
        clash = {}
        # Units that compiled stay; the files of a unit that failed are
        # sorted again among themselves, with what its errors showed, until
        # every unit compiles (a unit of one file always does).
        done = []
        pending = order
        for rnd in range(a.rounds):
            groups = pack(pending, names, clash, a.batch, kind)
            done += [g for g in groups if len(g) == 1]
            multi = [g for g in groups if len(g) > 1]
            with ThreadPoolExecutor(a.jobs) as pool:
                results = list(pool.map(lambda ig: check_unit(build_entries, ig[1], tmp, "u%d" % ig[0]),
                                        enumerate(multi)))
            pending = []
            bad = 0
            for g, res in zip(multi, results):
                if not res:
                    done.append(g)
                    continue
                pending += g
                for f, o in res:
                    bad += 1
                    if o is None:
                        clash.setdefault((f, None), set()).update(g[:g.index(f)])
                    else:
                        clash[(f, o)] = True
            pending.sort()
            print("round %d: %d units compile, %d files to sort again, %d clashes" %
                  (rnd, len(done), len(pending), bad), file=sys.stderr)
            if not pending or rnd + 1 == a.rounds:
                break
        # Files still clashing after the last round compile on their own.
        groups = sorted(done)
    with open(a.out, "w") as f:
        f.write("# Written by scripts/unity-groups.py: GROUP PATH.  A file not listed compiles on its own.\n")
        counter = {}
        f.writelines(kept)
        for g in groups:
            if len(g) < 2:
                continue
            lib = first[g[0]][0]
            counter[lib] = counter.get(lib, 0) + 1
            for p in g:
                f.write("%s%d %s\n" % (LIBS[lib], counter[lib], p))
    for s in solo:
        print("unity-groups: %s does not compile alone here; left out" % s, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
