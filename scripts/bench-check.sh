#!/usr/bin/env bash
# Runs every benchmark program of a build once, side by side, each bounded in
# time, as the check runs the fuzz targets: a benchmark that fails (exits
# non-zero, which it does when a measurement misses its stated bound or its
# set-up breaks, saying why) or runs past the bound fails the check.  The
# numbers are not compared here: scripts/bench.sh runs the optimised build
# for them.
#   scripts/bench-check.sh BUILD_DIR
# Each runs short (ORV_BENCH_SHORT=1: fewer rounds, see bench/bench_status.h).
# BENCH_SECONDS bounds each program (default 300); BENCH_JOBS runs that many
# at once (default: the processors).  Each one's output goes to
# BUILD_DIR/bench-logs/NAME.log.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:?usage: scripts/bench-check.sh BUILD_DIR}
bound=${BENCH_SECONDS:-300}
# The short run of each (fewer rounds of the same paths and checks).
export ORV_BENCH_SHORT=${ORV_BENCH_SHORT:-1}
jobs=${BENCH_JOBS:-$(nproc)}
logs=$dir/bench-logs
rm -rf "$logs"
mkdir -p "$logs"
# A program each (the bench preset), or links to the one program that holds
# them all (orvbench, elsewhere).
mapfile -t progs < <(find "$dir" -maxdepth 1 \( -type f -o -type l \) -name 'bench_*' -perm -u+x -printf '%f\n' | sort)
expected=$(ls bench/*.cpp | wc -l)
if [ "${#progs[@]}" -ne "$expected" ]; then
  echo "bench-check: $dir holds ${#progs[@]} benchmark programs, bench/ has $expected sources" >&2
  exit 1
fi
printf '%s\n' "${progs[@]}" |
  xargs -P "$jobs" -I{} sh -c '
    start=$(date +%s.%N)
    timeout "$3" "$1/$2" >"$4/$2.log" 2>&1
    echo "$? $(awk -v a="$start" -v b="$(date +%s.%N)" "BEGIN { printf \"%.1f\", b - a }")" >"$4/$2.status"' _ "$dir" {} "$bound" "$logs"
bad=()
for p in "${progs[@]}"; do
  read -r rc secs <"$logs/$p.status"
  if [ "$rc" -eq 0 ]; then
    echo "bench $p: ran (${secs} s)"
  else
    why="exit $rc"
    [ "$rc" -eq 124 ] && why="still running after $bound s"
    echo "bench $p: FAILED ($why, ${secs} s); its last lines:"
    tail -n 15 "$logs/$p.log" | sed 's/^/  /'
    bad+=("$p")
  fi
done
echo "benchmarks: $((${#progs[@]} - ${#bad[@]})) ran, ${#bad[@]} failed${bad:+ (${bad[*]})}"
[ "${#bad[@]}" -eq 0 ]
