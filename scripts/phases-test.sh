#!/usr/bin/env bash
# Checks the check's phase timer (scripts/phases.sh) where a phase runs in
# the background beside the main sequence: its status reaches phase_join,
# its CPU time counts in its own row and in the totals once, never in a row
# of the main sequence, and a join neither hangs nor passes when the
# background shell is slow or gone.  Prints one line per case; exits 1 when
# any fails.
set -uo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
export WORK=$work
trap 'rm -rf "$work"' EXIT
failed=0
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; failed=1; }

# Spends SECONDS of its own CPU time (not wall time: at nice 19 on busy
# processors that may take long), then exits with STATUS; first opens MARK
# for writing (a FIFO's open waits for its reader).
spin() { python3 -c '
import sys, time
while time.process_time() < float(sys.argv[1]):
    pass
if len(sys.argv) > 3:
    open(sys.argv[3], "w").close()
sys.exit(int(sys.argv[2]))' "$@"; }
export -f spin

# cpu LOG NAME: a phase's user and system seconds.
cpu() { awk -F'\t' -v n="$2" '$1 == n { print $3 + $4 }' "$1"; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 >= b + 0) }'; }

# Each case runs in a shell of its own with its own phase log, bounded in
# time so that a join that hangs fails instead of stalling the check.
# run_case NAME STATUS_WANTED BODY [PREFIX...]: BODY is shell code run after
# sourcing the timer, under PREFIX (e.g. taskset) when given.
run_case() {
  local name=$1 want=$2 body=$3 log="$work/$1.tsv" rc=0
  shift 3
  ORV_PHASE_LOG="$log" timeout 120 "$@" bash -c "source scripts/phases.sh; $body" >"$work/$name.out" 2>&1 || rc=$?
  if [ "$rc" = 124 ]; then bad "$name: the join did not end"; return 1; fi
  if [ "$rc" != "$want" ]; then bad "$name: status $rc, not $want"; cat "$work/$name.out"; return 1; fi
  return 0
}

# 1. The background phase ends while a phase of the main sequence runs; that
# phase waits for it and then some, and must not count its CPU time.  It
# waits on a FIFO, which costs it no CPU however long the background phase
# takes on busy processors (a loop of sleeps did, past the bound below).
mkfifo "$work/mark"
if run_case ended-inside 0 '
    phase_beside bg bash -c "spin 0.3 0 \$WORK/mark"
    phase fg bash -c ": <\$WORK/mark; sleep 0.5"
    phase_join "wait"'; then
  log="$work/ended-inside.tsv"
  if at_least "$(cpu "$log" fg)" 0.15; then
    bad "ended-inside: the main phase counts the background's CPU time ($(cpu "$log" fg) s)"
  elif ! at_least "$(cpu "$log" "+ bg")" 0.25; then
    bad "ended-inside: the background row lacks its CPU time ($(cpu "$log" "+ bg") s)"
  elif at_least "$(cpu "$log" wait)" 0.15; then
    bad "ended-inside: the join counts the background's CPU time"
  else
    ok "a background phase's CPU time counts in its own row only"
  fi
  # The totals: every row's CPU once, the background's wall not at all.
  ORV_PHASE_LOG="$log" bash -c 'source scripts/phases.sh; phase_table' >"$work/table.txt"
  read -r tw tu < <(awk '$1 == "total" { print $2, $3 }' "$work/table.txt")
  want_w=$(awk -F'\t' 'substr($1, 1, 1) != "+" { w += $2 } END { printf "%.1f", w }' "$log")
  want_u=$(awk -F'\t' '{ u += $3 } END { printf "%.1f", u }' "$log")
  if [ "$tw" = "$want_w" ] && [ "$tu" = "$want_u" ]; then
    ok "the totals sum the background's CPU time and not its wall time"
  else
    bad "totals: wall $tw user $tu, not $want_w and $want_u"; cat "$work/table.txt"
  fi
fi

# 2. The join comes while the background phase still runs, and the
# background phase fails: the join waits, ends, and fails with it.  On one
# processor kept busy at normal priority from the join on, the background
# shell (nice 19) reaches its last wait only after the main shell has
# signalled it, which a signal that is not kept would miss.
one=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
for i in 1 2; do
  run_case "late-$i" 3 '
    phase_beside bg bash -c "spin 0.3 3"
    phase fg true
    timeout 1 sh -c "while :; do :; done" &
    phase_join "wait"' taskset -c "$one" || break
done && ok "a join before the background's end waits for it and returns its status"

# 3. The background shell is gone before it could report: the join fails.
run_case gone 1 '
    phase_beside bg bash -c "sleep 30"
    sleep 0.5
    kill "$_beside_pid"
    phase_join "wait"' && ok "a join whose background shell is gone fails instead of waiting"

exit $failed
