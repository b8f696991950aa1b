#!/usr/bin/env bash
# Runs every check: the fuzz targets for a bounded time each, side by side,
# then the presets configured, built and tested, then the image booted on an
# emulated PC (scripts/boot-check.sh).  It ends with a table of the wall and
# CPU time of every phase, then the totals lines.
#
# The plain host preset's tests are the sanitizer preset's tests with the
# sanitizers off, so by default (as in CI) the host preset is left out: the
# tests run in host-asan and i386, and the boots compare the image against the
# i386 build's orvsim (the image's word size and kernel base; natively where
# the kernel runs 32-bit programs, else under qemu-i386).
# Each fuzz target runs FUZZ_SECONDS (default here 5) from its seed corpus,
# without the listing of functions reached; scripts/fuzz.sh alone runs the
# long bound and lists them.
# In host-asan every benchmark runs once, side by side, each bounded in time
# (scripts/bench-check.sh; BENCH_SECONDS, default 300), so that one that
# breaks fails the check.
# In host-asan the board matrix (tests/boards) runs as a phase of its own,
# and GCC then compiles every test and benchmark source once, front end only
# (scripts/gcc-check.py): the tests of the check's presets are clang's.
# That GCC check needs only the configured build, so the sanitizer build is
# configured first and the check runs in the background at the lowest
# priority from before the fuzz build on, on what the other phases leave
# idle (ORV_BESIDE=0: in sequence after the board matrix, as a phase of its
# own), and the check waits for it at the end.
# "--all" builds and tests all four presets.
set -euo pipefail
cd "$(dirname "$0")/.."
all=0
case "${1:-}" in
  --all) all=1 ;;
  "") ;;
  *) echo "usage: scripts/check.sh [--all]" >&2; exit 2 ;;
esac
source scripts/phases.sh
phase "packages" scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvgfx-ccache}"
export CCACHE_BASEDIR="$PWD"
# Another checkout's objects of the same sources are hits (see docs/decisions/build-and-ci.md).
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
jobs=${ORV_JOBS:-$(nproc)}
# Twice as many test processes as processors.  That was a fifth less wall
# time on two processors than one process each while the model's threads
# handed the processor over between host threads; since they switch stacks
# on one host thread the two take the same time (103 of the sanitizer
# build's groups: 45.9 s and 46.2 s), and the extra processes still cover
# a group's waits for the programs it starts.
test_jobs=${ORV_TEST_JOBS:-$((jobs * 2))}
# Line tables only: enough for sanitizer reports and backtraces, and a third
# less compile time than full debug information.
export ORV_DEBUG_INFO=${ORV_DEBUG_INFO:--g1}
# The tests' own sources without debug information: their assertions name
# file and line themselves, and it is a tenth of their compile time.
export ORV_TEST_DEBUG_INFO=${ORV_TEST_DEBUG_INFO--g0}
# The sanitizer build's driver at -O0 (its compile is a third of -O1's with
# the sanitizers' code; the tests' time goes to the model's hot files, which
# keep -O1);
# fuzz.sh configures that build with it too.
export ORV_ASAN_DRIVER_OPT=${ORV_ASAN_DRIVER_OPT--O0}
# Its model at -O0 too, but for the files that hold the tests' hot paths
# (ORV_MODEL_HOT_REGEX), which keep -O1: the model's compile is two fifths
# shorter and the tests take the same time.
export ORV_ASAN_MODEL_OPT=${ORV_ASAN_MODEL_OPT--O0}
# The i386 build's driver at -O0 too, but for the groups that hold the tests'
# hot paths (the runtime's clock and delays, the library, the register
# accessors: ORV_DRIVER_HOT_REGEX), which keep -O1: about a third less of the
# driver's compile for about a second more of the tests' CPU time.
export ORV_I386_DRIVER_OPT=${ORV_I386_DRIVER_OPT--O0}
export ORV_I386_DRIVER_HOT_OPT=${ORV_I386_DRIVER_HOT_OPT--O1}
export FUZZ_JOBS=${FUZZ_JOBS:-$jobs}
# Every test binary's link waits for GoogleTest's library, whose one long
# compile once ran alone at the end of the tests' build.  The fuzz build,
# which compiles that build's driver and model on every processor, builds it
# too, first (CMakeLists.txt defines it ahead of the driver).
export ORV_ASAN_EARLY_TARGETS=${ORV_ASAN_EARLY_TARGETS-gtest gtest_main}
if [ "$all" -eq 1 ]; then
  presets=${ORV_PRESETS:-"image host host-asan i386"}
else
  presets=${ORV_PRESETS:-"image host-asan i386"}
fi
export FUZZ_SECONDS=${FUZZ_SECONDS:-5}
# The listing of functions reached is for the long runs of scripts/fuzz.sh.
export FUZZ_COVERAGE=${FUZZ_COVERAGE:-0}
# The GCC check beside the other phases (see above).
beside=${ORV_BESIDE:-1}
gcc_log=
status=0
passed=0
failed=0
skipped_all=0
fuzz_result="fuzz targets: passed"
# The sanitizer build is configured first, with the flags its preset gets
# below (the fuzz build configures it the same way), so that the GCC check
# starts before the fuzz build: it then also takes what the fuzz runs and
# the image's build leave idle, and its end comes that much sooner.
configure_preset() {
  local p=$1 driver_opt= hot_opt= model_opt=
  if [ "$p" = host-asan ]; then
    driver_opt=$ORV_ASAN_DRIVER_OPT
    model_opt=$ORV_ASAN_MODEL_OPT
  fi
  if [ "$p" = i386 ]; then
    driver_opt=$ORV_I386_DRIVER_OPT
    hot_opt=$ORV_I386_DRIVER_HOT_OPT
  fi
  cmake --preset "$p" -DORV_DEBUG_INFO="$ORV_DEBUG_INFO" -DORV_TEST_DEBUG_INFO="$ORV_TEST_DEBUG_INFO" \
    -DORV_DRIVER_OPT="$driver_opt" -DORV_DRIVER_HOT_OPT="$hot_opt" -DORV_MODEL_OPT="$model_opt" >/dev/null
}
start_gcc_check() {
  gcc_log=$(mktemp)
  phase_beside "gcc: test sources" sh -c 'exec python3 scripts/gcc-check.py "$1" --jobs "$2" >"$3" 2>&1' \
    _ "build/host-asan" "$jobs" "$gcc_log"
}
if [ "$beside" = 1 ] && [[ " $presets " == *" host-asan "* ]] && phase "host-asan: configure, first" configure_preset host-asan; then
  start_gcc_check
fi
echo "=== fuzz targets ==="
# fuzz.sh records its own build and run phases.
if ! scripts/fuzz.sh; then
  status=1
  failed=$((failed + 1))
  fuzz_result="fuzz targets: FAILED (see the fuzz lines above and build/fuzz/*.log)"
fi
for p in $presets; do
  echo "=== preset $p ==="
  if ! phase "$p: configure" configure_preset "$p"; then
    echo "preset $p: configure failed"
    status=1
    failed=$((failed + 1))
    continue
  fi
  # GCC's compile of the test sources reads only the configured build's
  # compile commands and the sources, so it runs in the background at the
  # lowest priority, started before the fuzz build (above; here if that
  # configure failed): it takes the time the builds' links, the test runs'
  # waits and the boots leave idle, while the phases of the main sequence
  # keep theirs.
  if [ "$p" = host-asan ] && [ "$beside" = 1 ] && [ -z "$gcc_log" ]; then
    start_gcc_check
  fi
  if ! phase "$p: build" cmake --build --preset "$p" -j "$jobs"; then
    echo "preset $p: build failed"
    status=1
    failed=$((failed + 1))
    continue
  fi
  log=$(mktemp)
  # The i386 programs run natively where the kernel runs 32-bit programs
  # (scripts/run-i386.sh), else under qemu-i386: the phase says which.
  test_phase="$p: tests"
  if [ "$p" = i386 ]; then
    if [ "${ORV_I386_RUNNER:-auto}" != qemu ] && build/i386/i386_probe >/dev/null 2>&1; then
      test_phase="$p: tests (native)"
    else
      test_phase="$p: tests (qemu-i386)"
    fi
  fi
  # The groups' reports, from which the tests themselves are counted.
  rm -rf "build/$p/test-results"
  mkdir -p "build/$p/test-results"
  # The board matrix (tests/boards) runs in a phase of its own, so that the
  # table shows what it costs; the i386 build leaves it out.
  matrix=()
  [ "$p" = host-asan ] && matrix=(-LE '^test_boards$')
  if ! phase "$test_phase" bash -o pipefail -c 'ctest --preset "$1" -j "$2" --timeout 300 "${@:4}" 2>&1 | tee "$3"' \
      _ "$p" "$test_jobs" "$log" "${matrix[@]}"; then
    status=1
  fi
  if [ "$p" = host-asan ]; then
    if ! phase "$p: board matrix" bash -o pipefail -c 'ctest --preset "$1" -j "$2" --timeout 300 -L "^test_boards\$" 2>&1 | tee -a "$3"' \
        _ "$p" "$test_jobs" "$log"; then
      status=1
    fi
    # Every benchmark the preset built runs once, side by side, each
    # bounded in time (scripts/bench-check.sh), so that one that breaks
    # fails the check; their numbers are scripts/bench.sh's.
    if ! phase "$p: benchmarks" scripts/bench-check.sh "build/$p"; then
      status=1
      failed=$((failed + 1))
    fi
    # GCC, the machine's default compiler, compiles every test and
    # benchmark source once (front end only): the presets' tests are
    # clang's, and a construct only clang accepts would otherwise go
    # unnoticed until someone builds the plain host preset.  The units go
    # in the groups of scripts/gcc-check-groups.txt; a group that fails is
    # compiled again unit by unit, and only a unit that fails alone fails.
    # By default it runs beside the other phases (started above).
    if [ "$beside" != 1 ] && ! phase "gcc: test sources" python3 scripts/gcc-check.py "build/$p" --jobs "$jobs"; then
      status=1
      failed=$((failed + 1))
    fi
  fi
  if grep -qE 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log"; then
    counts=$(python3 scripts/test-counts.py "$log" "build/$p/test-results")
    read -r good bad groups skipped <<<"$(head -n 1 <<<"$counts")"
    echo "preset $p: $good tests passed, $bad failed, $skipped skipped, in $groups processes"
    tail -n +2 <<<"$counts" | sed "s/^/preset $p: /"
    passed=$((passed + good))
    failed=$((failed + bad))
    skipped_all=$((skipped_all + skipped))
  else
    status=1
  fi
  rm -f "$log"
done
echo "=== boot on the emulated PC ==="
# The image preset's image and stand-in kernel, booted under the emulator;
# bounded as a whole so that a hang fails instead of stalling the check.
log=$(mktemp)
if cmake --preset image >/dev/null && cmake --build --preset image -j "$jobs" >/dev/null; then
  # The model side of the boots: the i386 build's orvsim, so both sides of
  # the comparison have the target's word size and kernel base.
  if [ -x build/i386/orvsim ] && [ -z "${ORV_SIM:-}" ]; then
    export ORV_SIM=build/i386/orvsim
    export ORV_SIM_RUNNER="scripts/run-i386.sh build/i386/i386_probe qemu-i386"
  fi
  if ! phase "boots" bash -o pipefail -c 'ORV_JOBS="$1" timeout 1200 scripts/boot-check.sh 2>&1 | tee "$2"' _ "$jobs" "$log"; then
    status=1
  fi
else
  echo "boot: the image preset does not build"
  status=1
fi
summary=$(grep -E '^boot checks: [0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1 || true)
if [ -n "$summary" ]; then
  passed=$((passed + $(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$summary")))
  failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$summary")))
else
  echo "boot: no result (time-out?)"
  failed=$((failed + 1))
  status=1
fi
rm -f "$log"
if [ -n "$gcc_log" ]; then
  echo "=== gcc: test sources ==="
  # The wait for the background check's end is a phase of the main sequence.
  if ! phase_join "gcc: test sources (its end)"; then
    status=1
    failed=$((failed + 1))
  fi
  cat "$gcc_log"
  rm -f "$gcc_log"
fi
phase_table
echo "=== all presets ==="
echo "$fuzz_result"
echo "checks: $passed passed, $failed failed, $skipped_all skipped"
exit $status
