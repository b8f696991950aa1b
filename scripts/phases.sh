# Phase timing for the check scripts (sourced, not run).
#   phase NAME CMD...   runs CMD, records its wall time and the user and
#                       system CPU time of the processes it started, and
#                       returns CMD's status;
#   phase_table         prints the recorded phases with their totals; a
#                       phase whose name starts with a space is part of the
#                       one above it (runs side by side) and is not summed.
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

phase_table() {
  echo "=== phase times (seconds) ==="
  awk -F'\t' '
    BEGIN { printf "%-34s %9s %9s %9s  %s\n", "phase", "wall", "user", "system", "status" }
    { printf "%-34s %9.1f %9.1f %9.1f  %s\n", $1, $2, $3, $4, ($5 == 0 ? "ok" : "FAILED");
      if (substr($1, 1, 1) != " ") { w += $2; u += $3; s += $4 } }
    END { printf "%-34s %9.1f %9.1f %9.1f\n", "total", w, u, s }' "$ORV_PHASE_LOG"
}
