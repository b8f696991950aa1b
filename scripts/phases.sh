# Phase timing for the check scripts (sourced, not run).
#   phase NAME CMD...   runs CMD, records its wall time and the user and
#                       system CPU time of the processes it started, and
#                       returns CMD's status;
#   phase_beside NAME CMD...
#                       starts CMD (a program, not a function) in the
#                       background at the lowest priority (nice 19), as a
#                       phase of its own: it takes only what the phases of
#                       the main sequence leave idle, and they keep their
#                       own times.  One at a time;
#   phase_join NAME     waits for it, as a phase NAME of the main sequence
#                       (the wall the run spent on nothing but its rest),
#                       and returns CMD's status;
#   phase_table         prints the recorded phases with their totals; a
#                       phase whose name starts with a space is part of the
#                       one above it (runs side by side) and is not summed;
#                       one whose name starts with "+" ran beside the main
#                       sequence: its CPU time is summed, its wall time (which
#                       overlaps the rows around it) is not.
# The records go to $ORV_PHASE_LOG (one tab-separated line per phase), so a
# script run by another (fuzz.sh under check.sh) adds to the same table.
: "${ORV_PHASE_LOG:=$(mktemp)}"
export ORV_PHASE_LOG

# Sets _phase_u and _phase_s to the children's user and system seconds so
# far, from the shell's own accounting.  It must run in this shell: a
# subshell (a command substitution) starts its accounting at zero.  Phases
# that run side by side run in background shells of their own, so each
# shell writes its own file.
_phase_f=$(mktemp)
_phase_cpu() {
  local f="$_phase_f.$BASHPID"
  times >"$f"
  read -r _phase_u _phase_s < <(sed -n 2p "$f" | awk '{
    split($1, u, /[ms]/); split($2, s, /[ms]/);
    printf "%.2f %.2f\n", u[1] * 60 + u[2], s[1] * 60 + s[2] }')
  rm -f "$f"
}

phase() {
  local name=$1 t0 t1 u0 s0 u1 s1 rc=0
  shift
  _phase_cpu; u0=$_phase_u; s0=$_phase_s
  t0=$(date +%s.%N)
  "$@" || rc=$?
  t1=$(date +%s.%N)
  _phase_cpu; u1=$_phase_u; s1=$_phase_s
  awk -v n="$name" -v t0="$t0" -v t1="$t1" -v u0="$u0" -v u1="$u1" -v s0="$s0" -v s1="$s1" -v rc="$rc" \
    'BEGIN { printf "%s\t%.1f\t%.1f\t%.1f\t%d\n", n, t1 - t0, u1 - u0, s1 - s0, rc }' >>"$ORV_PHASE_LOG"
  return $rc
}

# The background phase's shell stays until phase_join has timed its wait:
# whichever shell reaps it adds all its CPU time to that shell's children's,
# so ending earlier would count it once more in a phase of the main sequence.
_beside_pid= _beside_dir= _beside_rc=
phase_beside() {
  local name=$1
  shift
  _beside_dir=$(mktemp -d)
  mkfifo "$_beside_dir/done" "$_beside_dir/go"
  (
    rc=0
    phase "+ $name" nice -n 19 "$@" || rc=$?
    echo "$rc" >"$_beside_dir/done"
    read -r _ <"$_beside_dir/go" || true
  ) &
  _beside_pid=$!
  # A run that ends early (an error outside a phase) ends the background shell too.
  trap '_beside_stop' EXIT
}
_beside_stop() {
  if [ -n "$_beside_pid" ]; then
    kill "$_beside_pid" 2>/dev/null || true
    rm -rf "$_beside_dir"
    _beside_pid=
  fi
}
# The main shell opens the two pipes read-write, so it never blocks on a
# background shell that is gone: the wait then ends, as a failure.
_beside_wait() {
  local fd
  _beside_rc=
  exec {fd}<>"$_beside_dir/done"
  until read -r -t 1 -u "$fd" _beside_rc; do
    kill -0 "$_beside_pid" 2>/dev/null || break
  done
  exec {fd}<&-
  return "${_beside_rc:-1}"
}
phase_join() {
  local rc=0 fd
  phase "$1" _beside_wait || rc=$?
  # Kept open until the background shell has ended: a pipe that no one holds
  # open drops what was written to it.
  exec {fd}<>"$_beside_dir/go"
  echo >&"$fd"
  wait "$_beside_pid" || true
  exec {fd}>&-
  rm -rf "$_beside_dir"
  _beside_pid=
  return $rc
}

phase_table() {
  echo "=== phase times (seconds) ==="
  awk -F'\t' '
    BEGIN { printf "%-34s %9s %9s %9s  %s\n", "phase", "wall", "user", "system", "status" }
    { printf "%-34s %9.1f %9.1f %9.1f  %s\n", $1, $2, $3, $4, ($5 == 0 ? "ok" : "FAILED");
      c = substr($1, 1, 1)
      if (c == "+") { u += $3; s += $4; beside = 1 }
      else if (c != " ") { w += $2; u += $3; s += $4 } }
    END { printf "%-34s %9.1f %9.1f %9.1f\n", "total", w, u, s
      if (beside) print "+: ran in the background at the lowest priority, beside the rows of the main sequence;\n   its CPU time is in the total, its wall time is not (the row that waited for its end is)" }' "$ORV_PHASE_LOG"
}
