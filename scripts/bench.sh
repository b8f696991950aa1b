#!/usr/bin/env bash
# Builds the benchmarks in the optimised "bench" preset (driver library, model
# and benchmarks at -O2, no sanitizers, and the driver with the lock-order
# check's hooks empty, as the image is built), runs every
# bench_* program once, and ends with one table of every comparison the runs
# reported: the driver's time, its host peer's time and their ratio.
# Names given on the command line (`locks`, `bench_locks`) run only those.
#
# The script exits non-zero when a benchmark exits non-zero (it failed), and
# names the benchmarks that did.
#
# A benchmark reports a comparison with a line of the form
#   ratio <what> | driver <ns> ns | host <ns> ns | <driver/host>
# (below 1 means the driver is faster).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvgfx-ccache}"
export CCACHE_BASEDIR="$PWD"
# Another checkout's objects of the same sources are hits (see docs/decisions/build-and-ci.md).
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
jobs=${ORV_JOBS:-4}
cmake --preset bench >/dev/null
targets=()
if (($#)); then
  for name in "$@"; do
    name=${name#bench_}
    if [[ ! -f bench/$name.cpp ]]; then
      echo "no benchmark bench/$name.cpp" >&2
      exit 2
    fi
    targets+=("bench_$name")
  done
else
  for src in bench/*.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("bench_$name")
  done
fi
cmake --build --preset bench -j "$jobs" --target "${targets[@]}"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
status=0
failed=()
for t in "${targets[@]}"; do
  echo "=== $t ==="
  if ! out=$("build/bench/$t" 2>&1); then
    status=1
    failed+=("$t")
  fi
  printf '%s\n' "$out"
  grep -E '^ratio ' <<<"$out" | sed "s/^ratio /$t|/" >>"$results" || true
done
# Leading and trailing blanks off, whatever the text holds (quotes too).
trim() {
  local s=$1
  s=${s#"${s%%[![:space:]]*}"}
  printf '%s' "${s%"${s##*[![:space:]]}"}"
}
echo "=== driver against host, in this run ==="
printf '%-16s %-44s %12s %12s %8s\n' "benchmark" "what" "driver ns" "host ns" "ratio"
while IFS='|' read -r bench what driver host ratio; do
  printf '%-16s %-44s %12s %12s %8s\n' "$bench" "$(trim "$what")" \
    "$(echo "$driver" | sed -E 's/ *driver *([0-9.]+) ns */\1/')" \
    "$(echo "$host" | sed -E 's/ *host *([0-9.]+) ns */\1/')" "$(trim "$ratio")"
done <"$results"
if ((status)); then echo "failed: ${failed[*]}"; fi
exit $status
