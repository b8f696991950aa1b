#!/usr/bin/env bash
# Runs the whole check as CI does (.ci/run) and reports what it costs: a
# fresh clone of the committed tree, an empty compiler cache, two processors
# (taskset) and two build jobs.  Prints check.sh's table of phase times and
# the wall time of the whole run.
#   ORV_BUDGET_CPUS  the processors to run on (default 0,1)
#   ORV_BUDGET_KEEP  set to keep the clone and its log (default: removed)
set -euo pipefail
cd "$(dirname "$0")/.."
cpus=${ORV_BUDGET_CPUS:-0,1}
work=$(mktemp -d /tmp/orv-budget.XXXXXX)
[ -n "${ORV_BUDGET_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks "$PWD" "$work/tree"
echo "ci-budget: $(git -C "$work/tree" log -1 --format='%h %s'), processors $cpus, in $work"
start=$(date +%s)
rc=0
( cd "$work/tree" &&
  env CCACHE_DIR="$work/ccache" ORV_JOBS=2 FUZZ_JOBS=2 ORV_PHASE_LOG="$work/phases.tsv" \
    taskset -c "$cpus" .ci/run ) >"$work/check.log" 2>&1 || rc=$?
end=$(date +%s)
sed -n '/^=== phase times/,$p' "$work/check.log"
echo "ci-budget: whole run $((end - start)) s (status $rc)"
[ "$rc" -eq 0 ] || tail -n 60 "$work/check.log"
exit $rc
