#!/usr/bin/env bash
# Measures how the build's cost grows with the driver's sources: on two
# processors (taskset, two jobs) with no compiler cache, it builds the
# driver library of the sanitizer preset (the most costly one) once, then a
# scratch library holding the same sources three more times, and prints the
# seconds per thousand lines of each.  Equal figures mean the build grows no
# faster than the sources.
#   ORV_BUDGET_CPUS  the processors to run on (default 0,1)
set -euo pipefail
cd "$(dirname "$0")/.."
cpus=${ORV_BUDGET_CPUS:-0,1}
copies=3
work=$(mktemp -d /tmp/orv-scaling.XXXXXX)
trap 'rm -rf "$work"' EXIT
export CCACHE_DISABLE=1
# The sanitizer preset's settings: clang, the sanitizers and the fuzzer's
# coverage on the driver; file by file, as the scratch copies compile.
cmake -S . -B "$work/b" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_ASAN=ON -DORV_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORV_DEBUG_INFO=-g1 -DORV_LIB_UNITY=OFF \
  -DORV_SCALE_COPIES=$copies >/dev/null
lines=$(find runtime orvgfx lib kernel drivers -name '*.cpp' -not -path 'runtime/os/i386/*' -print0 |
        xargs -0 cat | wc -l)
headers=$(find runtime orvgfx lib kernel drivers include -name '*.h' -print0 | xargs -0 cat | wc -l)
timed() {  # timed TARGET: wall seconds of building TARGET on the chosen processors
  local t0 t1
  t0=$(date +%s.%N)
  taskset -c "$cpus" ninja -C "$work/b" -j2 "$1" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }'
}
one=$(timed orvdriver)
more=$(timed orvscale)
awk -v l="$lines" -v h="$headers" -v one="$one" -v more="$more" -v n="$copies" 'BEGIN {
  printf "driver sources: %d lines of .cpp (%d lines of headers)\n", l, h
  printf "%-28s %10s %10s %14s\n", "build", "lines", "seconds", "s per 1000 lines"
  printf "%-28s %10d %10.1f %14.2f\n", "driver library", l, one, one * 1000 / l
  printf "%-28s %10d %10.1f %14.2f\n", "scratch library (" n " copies)", l * n, more, more * 1000 / (l * n)
  printf "growth: %.2f times the time for %d times the lines\n", more / one, n }'
