#!/usr/bin/env bash
# The board matrix: builds the host preset's orvsim (as scripts/demo.sh does),
# boots the simulated machine once for every boot of the matrix (each chip
# type of the driver's id table, each display path, each connector kind of
# its board with the monitor on it), side by side, and prints one row per
# boot, the summary lines and the time taken, and holds each boot to its
# row of tests/boards/expected.tsv (display, submission, frame rate, polls).
# Every picture goes to OUT/BOOT.png (a dark boot's: its reason drawn) and
# the contact sheet of all boots to OUT/boards.png (OUT: build/boards, or
# the folder --out names), and the README's table of GPUs, made from the
# same rows, to OUT/boards.md.
#   scripts/boards.sh [--out DIR] [--jobs N] [BOOT...]
# With BOOT names (orvsim --list-boards lists them) only those boot.
# Then the scenario rows (orvsim --list-scenarios: monitors on several
# connectors, plugs, unplugs, swaps and mode requests after start-up) run
# side by side too; their lines go to OUT/scenarios.tsv and are held to
# tests/boards/scenarios.tsv, each monitor's picture to
# OUT/scenarios/NAME/CONNECTOR.png and their contact sheet to
# OUT/scenarios.png (--no-scenarios skips them).  The pictures of both
# sheets are read and shrunk side by side on the --jobs processes.
# Exits 1 when a boot crashed or hung (a dark display is a result, not a
# failure), when a boot or scenario row differs from its line of its table
# or when two tiles of a sheet carry the same label, 2 on bad usage.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/boards
jobs=$(nproc)
names=()
scenarios=1
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift 2 ;;
    --no-scenarios) scenarios=0; shift ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "boards: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done
scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvgfx-ccache}"
export CCACHE_BASEDIR="$PWD"
# Another checkout's objects of the same sources are hits (see decisions).
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs" --target orvsim >/dev/null
sim=${ORV_SIM:-build/host/orvsim}
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.txt "$out"/*.line "$out"/*.status
every=()
[ ${#names[@]} -gt 0 ] || { mapfile -t names < <("$sim" --list-boards); every=(--every-row); }
start=$(date +%s.%N)
# Each boot: its line, its picture and its exit status; bounded in time so
# that a hang is reported instead of stalling the matrix.
printf '%s\n' "${names[@]}" |
  xargs -P "$jobs" -I{} sh -c '
    timeout 300 "$1" --board "$2" --report --png "$3/$2.png" >"$3/$2.line" 2>"$3/$2.err"
    echo $? >"$3/$2.status"' _ "$sim" {} "$out"
end=$(date +%s.%N)
secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
"$sim" --list-chips >"$out/chips.tsv"
matrix=0
/usr/bin/python3 scripts/boards.py --out "$out" --seconds "$secs" --jobs "$jobs" --chips "$out/chips.tsv" \
  --table tests/boards/expected.tsv "${every[@]}" "${names[@]}" || matrix=$?
[ "$scenarios" = 1 ] || exit $matrix
# The scenario rows: each row's line, held to the table.
mkdir -p "$out/scenarios"
rm -rf "$out"/scenarios/*
"$sim" --list-scenarios | cut -f1 >"$out/scenarios/names"
xargs -P "$jobs" -I{} sh -c '
    mkdir -p "$3/scenarios/$2"
    timeout 300 "$1" --scenario "$2" --report --pngs "$3/scenarios/$2" >"$3/scenarios/$2.line" 2>"$3/scenarios/$2.err"
    echo $? >"$3/scenarios/$2.status"' _ "$sim" {} "$out" <"$out/scenarios/names"
hung=0
differ=0
: >"$out/scenarios.tsv"
while read -r n; do
  [ "$(cat "$out/scenarios/$n.status")" = 0 ] || { echo "scenario $n: exit $(cat "$out/scenarios/$n.status")"; hung=1; }
  cat "$out/scenarios/$n.line" >>"$out/scenarios.tsv"
done <"$out/scenarios/names"
cat "$out/scenarios.tsv"
if diff <(grep -v '^#' tests/boards/scenarios.tsv) "$out/scenarios.tsv" >"$out/scenarios.diff"; then
  echo "scenario rows: $(wc -l <"$out/scenarios.tsv") as tests/boards/scenarios.tsv says"
else
  echo "scenario rows differ from tests/boards/scenarios.tsv (see $out/scenarios.diff)"
  differ=1
fi
sheet=0
mapfile -t scenario_names <"$out/scenarios/names"
/usr/bin/python3 scripts/boards.py --out "$out" --jobs "$jobs" --scenarios "${scenario_names[@]}" || sheet=1
[ "$hung" = 0 ] || exit 1
[ "$sheet" = 0 ] || exit 1
[ "$differ" = 0 ] || exit 1
exit $matrix
