#!/usr/bin/env bash
# Which functions of the driver no test runs: builds the host preset with
# clang's source-based coverage in build/coverage, runs the tests, and writes
# every function of six or more lines in drivers/, lib/, runtime/ and orvgfx/
# that never executed (file, first line, length in lines, function; by file)
# plus a summary line.  A developer's tool: no threshold, nothing fails on a
# figure, and the check does not run it.
#
# GCC's counters cannot be used: they sit in the driver's writable data,
# which the model puts back to its load-time image at every new machine.
# Clang's counters live in sections of their own that the model leaves alone.
#
# Usage: scripts/coverage.sh [--jobs N] [--out DIR] [PROGRAM...]
#   PROGRAM...  build and run only these test programs (e.g. test_lib
#               test_edid), each whole; without them every test of ctest runs
#   --out DIR   where the report goes (default build/coverage/report):
#               never-run.tsv, summary.txt, tests.profdata
# Test failures are reported and do not stop the report.  The build takes
# about 4 GB; remove build/coverage when done.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=5
out=
programs=()
while [ $# -gt 0 ]; do
  case $1 in
    --jobs) jobs=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "coverage.sh: unknown option $1" >&2; exit 2 ;;
    *) programs+=("$1"); shift ;;
  esac
done
build=$root/build/coverage
out=${out:-$build/report}

# What the measurement needs beyond the build's own packages.
"$root/scripts/deps.sh" clang llvm-14 python3

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
flags="-fprofile-instr-generate -fcoverage-mapping"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset host -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate" \
    -DORV_DEBUG_INFO=-g0 -DORV_TEST_DEBUG_INFO=-g0 >/dev/null
fi
if [ ${#programs[@]} -gt 0 ]; then
  cmake --build "$build" -j"$jobs" --target orvdriver "${programs[@]}"
else
  cmake --build "$build" -j"$jobs"
fi

profiles=$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles" "$out"
export LLVM_PROFILE_FILE=$profiles/%p-%m.profraw
failed=0
if [ ${#programs[@]} -gt 0 ]; then
  for p in "${programs[@]}"; do
    (cd "$build" && "./$p" >"$profiles/$p.log" 2>&1) || { echo "coverage.sh: $p failed (log: $profiles/$p.log)" >&2; failed=1; }
  done
else
  (cd "$build" && ctest -j"$jobs" --output-on-failure) || { echo "coverage.sh: some tests failed" >&2; failed=1; }
fi
unset LLVM_PROFILE_FILE

llvm-profdata-14 merge -sparse -o "$out/tests.profdata" "$profiles"/*.profraw
rm -rf "$profiles"/*.profraw
# The driver library's objects hold the mapping of every driver function,
# also of those no test program links; the programs that ran hold the copy
# of a header's inline function that their link kept (which may come from a
# test's own unit, with a hash of its own).
objects=()
while IFS= read -r o; do objects+=(-object "$o"); done < <(
  find "$build/CMakeFiles/orvdriver.dir" -name '*.o' | sort
  if [ ${#programs[@]} -gt 0 ]; then
    printf "$build/%s\n" "${programs[@]}"
  else
    find "$build" -maxdepth 1 -type f -perm -u+x \( -name 'test_*' -o -name orvsim \) | sort
  fi)
llvm-cov-14 export -skip-expansions -instr-profile="$out/tests.profdata" "${objects[@]:1}" \
  >"$build/export.json" 2> >(grep -v "functions have mismatched data" >&2)
python3 - "$root" "$build/export.json" "$out" <<'EOF'
import json, os, re, subprocess, sys
root, export, out = sys.argv[1:4]
with open(export) as f:
    data = json.load(f)["data"][0]["functions"]
dirs = ("drivers/", "lib/", "runtime/", "orvgfx/")
def rel(path):
    path = os.path.normpath(os.path.join(root, path))
    return os.path.relpath(path, root)
lines_of = {}
def source(path):
    if path not in lines_of:
        try:
            with open(os.path.join(root, path), errors="replace") as f:
                lines_of[path] = f.read().split("\n")
        except OSError:
            lines_of[path] = []
    return lines_of[path]
# One entry per function in its file (an inline function of a header comes
# once per unit, a template once per instantiation): run if any copy ran.
funcs = {}
for fn in data:
    if not fn["regions"] or not fn["filenames"]:
        continue
    fid = fn["regions"][0][5]
    path = rel(fn["filenames"][fid])
    if not path.startswith(dirs):
        continue
    spans = [r for r in fn["regions"] if r[5] == fid]
    first = min(r[0] for r in spans)
    last = max(r[2] for r in spans)
    key = (path, first)
    name = re.sub(r"^[^:()]+\.[a-z]+:", "", fn["name"])  # a file-local function's unit prefix
    e = funcs.setdefault(key, {"count": 0, "lines": last - first + 1, "name": name})
    e["count"] = max(e["count"], fn["count"])
    e["lines"] = max(e["lines"], last - first + 1)
# Functions that run only at compile time are left out.
compile_time = re.compile(r"\b(constexpr|consteval)\b")
def at_compile_time(path, line):
    text = source(path)
    return any(compile_time.search(text[i]) for i in (line - 2, line - 1) if 0 <= i < len(text))
big = {k: v for k, v in funcs.items() if v["lines"] >= 6 and not at_compile_time(*k)}
never = sorted(k for k, v in big.items() if v["count"] == 0)
names = subprocess.run(["llvm-cxxfilt-14"], input="\n".join(big[k]["name"] for k in never),
                       capture_output=True, text=True, check=True).stdout.split("\n")
def short(n):
    for p in ("orv::(anonymous namespace)::", "orv::"):
        if n.startswith(p):
            return n[len(p):]
    return n
with open(os.path.join(out, "never-run.tsv"), "w") as f:
    f.write("file\tline\tlines\tfunction\n")
    for k, n in zip(never, names):
        f.write(f"{k[0]}\t{k[1]}\t{big[k]['lines']}\t{short(n)}\n")
files = len({k[0] for k in never})
summary = (f"{len(never)} of {len(big)} functions of six or more lines never run "
           f"({sum(big[k]['lines'] for k in never):,} lines, in {files} files)")
with open(os.path.join(out, "summary.txt"), "w") as f:
    f.write(summary + "\n")
print(summary)
EOF
rm -f "$build/export.json"
echo "coverage.sh: report in $out/never-run.tsv"
exit $failed
