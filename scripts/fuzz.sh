#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) from the driver sources they exercise and a
# small stand-in for everything else, then runs each for a bounded time,
# starting from its seed corpus (fuzz/seeds/: one entry per conversion and
# extension, in a few argument layouts) with its dictionary of conversion
# letters.  Each run ends with the edges reached and, per library file, the
# functions reached and those not reached.
# FUZZ_SECONDS (default 45) bounds each run; FUZZ_RUNS, when set, bounds the
# number of inputs instead.  FUZZ_COVERAGE=0 leaves out the listing of
# functions reached (a report, not a check): printing it costs about as much
# as a 10 s run itself, and libFuzzer runs fewer inputs while it is asked for.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phases.sh
out=build/fuzz
mkdir -p "$out"
CXX=${FUZZ_CXX:-clang++}
SECONDS_PER_TARGET=${FUZZ_SECONDS:-45}
# libFuzzer ends a timed run at the first whole second past its bound (a
# bound of 5 ran 6 s), so it is given one second less: a run then takes
# FUZZ_SECONDS.  A bound of 0 is none at all, hence at least 1.
if [ -n "${FUZZ_RUNS:-}" ]; then
  bound=(-runs="$FUZZ_RUNS") bound_text="$FUZZ_RUNS inputs"
else
  bound=(-max_total_time=$((SECONDS_PER_TARGET > 1 ? SECONDS_PER_TARGET - 1 : 1))) bound_text="$SECONDS_PER_TARGET s"
fi
coverage=${FUZZ_COVERAGE:-1}
# Argument words point anywhere into the fuzz arena, so records (bitmaps,
# resources, socket addresses) may be misaligned; the driver's own records never
# are and x86 reads them either way, so only that one check is off.
flags=(-std=c++20 "${ORV_DEBUG_INFO:--g1}" -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -fno-sanitize=alignment -fno-exceptions -fno-rtti -fno-strict-aliasing -fwrapv
       -DORV_HOST=1 -I. -Iinclude -Wno-unused-parameter)
lib=(lib/vsprintf.cpp lib/vsprintf_ptr.cpp lib/ctype.cpp lib/string.cpp lib/string_helpers.cpp
     lib/time64.cpp lib/uuid.cpp lib/siphash.cpp lib/kstrtox.cpp fuzz/fuzz_support.cpp)
# Sources a target needs beyond the library.
declare -A extra=(
  [modes]="drivers/gpu/drm/drm_modes.cpp drivers/gpu/drm/drm_modes_cmdline.cpp lib/list_sort.cpp"
  [edid]="drivers/gpu/drm/drm_edid.cpp drivers/gpu/drm/drm_edid_tables.cpp drivers/gpu/drm/drm_edid_timings.cpp drivers/gpu/drm/drm_edid_match.cpp drivers/gpu/drm/drm_edid_modes.cpp drivers/gpu/drm/drm_edid_sink.cpp drivers/gpu/drm/drm_displayid.cpp drivers/gpu/drm/drm_modes.cpp lib/list_sort.cpp lib/hexdump.cpp"
  [dp_sideband]="drivers/gpu/drm/drm_dp_mst_sideband.cpp lib/hexdump.cpp"
  [zeduve_fw]="drivers/gpu/drm/dov/zeduve/zeduve_discovery.cpp drivers/gpu/drm/dov/zeduve/zeduve_ucode.cpp"
  [atom_image]="drivers/gpu/drm/dov/zeduve/atom.cpp drivers/gpu/drm/dov/zeduve/zeduve_atomrom.cpp drivers/gpu/drm/dov/zeduve/zeduve_atomrom_objects.cpp drivers/gpu/drm/dov/zeduve/zeduve_atomrom_power.cpp drivers/gpu/drm/dov/zeduve/zeduve_revudededevo.cpp"
)
# Longest input per target (default 512): an EDID of 256 blocks; a
# discovery copy with the firmware target's two flag bytes.
declare -A max_len=([edid]=32768 [zeduve_fw]=4098)
# A board image of the model (16 KB) behind the flags byte.
max_len[atom_image]=16385
# Longest input of the request target: eight requests with their records.
max_len[drm_ioctl]=2048
max_len[drm_thread]=2144
# Twelve service requests with their records.
max_len[display_service]=3280
max_len[zeduve_cs]=2112
# An IH ring of 8 KB behind its header and eight registrations.
max_len[ih_dispatch]=8218
# A firmware file of a few images.
max_len[psp]=4096
# An SMC file with its embedded VezerIvir table or entries.
max_len[smc_header]=8192
# An SI SMC file: header and an image up to the firmware header.
max_len[si_smc_fw]=8192
# Texts past the overdrive limit (127 bytes) and the level-list limit (416).
max_len[pm_attr_write]=640
# The lifecycle's replies, then an APU's clock and metrics tables and replies.
max_len[smu_replies]=1024
# The edits of a Zeda board's two tables, or a display firmware blob.
max_len[soc15_power]=4096
# Files whose functions the coverage summary lists, per target (default lib/).
declare -A covered=([atom_image]="drivers/gpu/drm/dov/zeduve/" [drm_ioctl]="drivers/gpu/drm/" [drm_thread]="orvgfx/" [display_service]="orvgfx/" [zeduve_cs]="drivers/gpu/drm/dov/zeduve/ orvgfx/" [smu_replies]="drivers/gpu/drm/dov/pm/swsmu/" [psp]="drivers/gpu/drm/dov/zeduve/" [ih_dispatch]="drivers/gpu/drm/dov/zeduve/" [legacy_ih_mc]="drivers/gpu/drm/dov/zeduve/" [addfb]="drivers/gpu/drm/dov/zeduve/" [zeduve_gem]="drivers/gpu/drm/dov/zeduve/" [dce_irq]="drivers/gpu/drm/dov/zeduve/" [dce6_irq]="drivers/gpu/drm/dov/zeduve/" [legacy_kms]="drivers/gpu/drm/dov/zeduve/" [smc_header]="drivers/gpu/drm/dov/pm/swsmu/" [smu_irq]="drivers/gpu/drm/dov/pm/swsmu/" [vezerivir]="drivers/gpu/drm/dov/pm/" [dce_irq_vi]="drivers/gpu/drm/dov/zeduve/" [si_smc_fw]="drivers/gpu/drm/dov/pm/" [virt_replies]="drivers/gpu/drm/dov/zeduve/" [pm_attr_write]="drivers/gpu/drm/dov/pm/" [ras_tables]="drivers/gpu/drm/dov/zeduve/" [uvd_vce_cs]="drivers/gpu/drm/dov/zeduve/" [vcn_dec_msg]="drivers/gpu/drm/dov/zeduve/" [soc15_power]="drivers/gpu/drm/dov/pm/powerkit/ drivers/gpu/drm/dov/display/dmub/")
status=0
failed_targets=()

# The SMC-file seeds and the SI SMC-file seeds come from the model's fixtures
# (fuzz/smc_header_seeds.cpp, fuzz/si_smc_fw_seeds.cpp), built with the model
# targets in the sanitizer build so that they reuse its model library.
seed_smc_header() { "$model_build/smc_header_seeds" "$1"; }
seed_si_smc_fw() { "$model_build/si_smc_fw_seeds" "$1"; }

# The video-BIOS seeds: the model's board image of a chip of every family
# (classic and firmware-info layout, discrete and APU), written by the
# project's assembler, each behind its flags byte (bit 0 firmware-info, bit 1 APU).
# The assembler is the sanitizer build's tool (built with the model targets,
# from the model library they link).
seed_atom_image() {
  local dir=$1 chip dev flags spec
  for spec in "0 6780 0" "5 6649 0" "13 9874 2" "15 6860 0" "19 687f 1" "24 1636 3" "26 731f 1" "32 73bf 1"; do
    read -r chip dev flags <<<"$spec"
    "$model_build/atomasm" board "$chip" "$dev" "$out/board-$chip.bin" || return 1
    { printf "\\x$(printf %02x "$flags")"; cat "$out/board-$chip.bin"; } >"$dir/board-$chip" || return 1
  done
}

jobs_max=${FUZZ_JOBS:-$(nproc)}
# Runs "$@" in the background once fewer than jobs_max such jobs run.
spawn() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  "$@" &
}

# Runs one built target from its seeds: run_target NAME BINARY.  Runs go
# side by side (each for its full bound, one processor each), so a run's
# report goes to $out/NAME.report and its result to $out/NAME.result; the
# reports are printed in order once all have ended.
run_target() {
  local target=$1 binary=$2
  local seeds="$out/seeds-$target"
  local corpus="$out/corpus-$target"
  rm -rf "$seeds" "$corpus"
  mkdir -p "$corpus" "$seeds"
  if [ -f "fuzz/seeds/$target.txt" ]; then python3 fuzz/make_corpus.py "$target" "fuzz/seeds/$target.txt" "$seeds"; fi
  # A seed generator that fails (it no longer builds, say) fails the target:
  # a run from no seeds would pass while reaching little.
  local gen=""
  case "$target" in
    atom_image) gen=seed_atom_image ;;
    smc_header) gen=seed_smc_header ;;
    si_smc_fw) gen=seed_si_smc_fw ;;
  esac
  if [ -n "$gen" ] && ! "$gen" "$seeds"; then
    echo "=== fuzz $target: FAILED (its seeds could not be made) ==="
    echo failed >"$out/$target.result"
    return
  fi
  local dict=()
  if [ -f "fuzz/$target.dict" ]; then dict=(-dict="fuzz/$target.dict"); fi
  echo "=== fuzz $target ($bound_text) ==="
  # New inputs go to a fresh folder, so every run starts from the seeds alone.
  if ! phase "  fuzz run $target" "$binary" "${bound[@]}" -seed=1 -max_len=${max_len[$target]:-512} -rss_limit_mb=4096 -print_final_stats=1 \
       -print_coverage="$coverage" "${dict[@]}" -artifact_prefix="$out/$target-" "$corpus" "$seeds" >"$out/${target}.out" 2>"$out/${target}.log"; then
    # The report ends at the coverage listing; show the error before it.
    sed '/^COVERAGE:/,$d' "$out/${target}.log" | tail -40
    echo "=== fuzz $target: FAILED ==="
    echo failed >"$out/$target.result"
    return
  fi
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$out/${target}.log" || true
  # Functions reached, per file of the part the target exercises.
  if [ "$coverage" = 1 ]; then
    # shellcheck disable=SC2086
    cat "$out/${target}.out" "$out/${target}.log" | python3 fuzz/coverage_summary.py ${covered[$target]:-}
  fi
  echo passed >"$out/$target.result"
}

run_reported() { run_target "$1" "$2" >"$out/$1.report" 2>&1; }

# The library sources are compiled once and shared by the targets that run
# on the library alone; each target adds its own file and extra sources.
lib_targets=(vsnprintf sscanf modes edid dp_sideband zeduve_fw atom_image)
compile_lib() {
  local src=$1 obj
  obj="$out/obj/$(tr / _ <<<"${src%.cpp}").o"
  "$CXX" "${flags[@]}" -c -o "$obj" "$src" || echo "$src" >>"$out/obj/failed"
}
build_lib_target() {
  local target=$1
  # shellcheck disable=SC2086
  if "$CXX" "${flags[@]}" -o "$out/${target}_fuzz" "fuzz/${target}_fuzz.cpp" "$out"/obj/lib_*.o "$out"/obj/fuzz_*.o \
       ${extra[$target]:-} >"$out/$target.build.log" 2>&1; then
    echo built >"$out/$target.result"
  else
    echo "build failed" >"$out/$target.result"
  fi
}
build_libs() {
  rm -rf "$out/obj"; mkdir -p "$out/obj"
  for src in "${lib[@]}"; do spawn compile_lib "$src"; done
  wait
  [ ! -f "$out/obj/failed" ] || { cat "$out/obj/failed"; return 1; }
  for target in "${lib_targets[@]}"; do spawn build_lib_target "$target"; done
  wait
}
rm -f "$out"/*.result "$out"/*.report
# The builds print nothing until they end: say what is coming.
echo "fuzz: building the fuzz targets (the driver and the model with the sanitizers; some four minutes on two processors)"
if ! phase "fuzz build: library targets" build_libs; then
  for target in "${lib_targets[@]}"; do echo "build failed" >"$out/$target.result"; done
fi

# Targets that drive the whole driver on the machine model, one binary each.
# They are built in the sanitizer preset's folder (host-asan: clang, the
# sanitizers on the driver and the model, the fuzzer's coverage on the
# driver, the code they test, and on the targets themselves), so the
# check compiles the driver and the model once for these targets and the
# sanitizer tests.
model_targets=(drm_ioctl drm_thread display_service zeduve_cs zeduve_gem smu_replies psp ih_dispatch legacy_ih_mc
               addfb dce_irq legacy_kms smc_header smu_irq vezerivir dce6_irq dce_irq_vi si_smc_fw virt_replies
               pm_attr_write ras_tables uvd_vce_cs vcn_dec_msg soc15_power)
model_build=build/host-asan
# The seed generators of three targets (the board assembler and the SMC files').
seed_tools=(atomasm smc_header_seeds si_smc_fw_seeds)
# More targets of that build that the caller wants built in the same run
# (scripts/check.sh: GoogleTest's libraries).
read -r -a early_targets <<<"${ORV_ASAN_EARLY_TARGETS:-}"
if phase "fuzz build: host-asan configure" cmake --preset host-asan -DORV_DEBUG_INFO="${ORV_DEBUG_INFO:--g1}" \
     -DORV_TEST_DEBUG_INFO="${ORV_TEST_DEBUG_INFO:-}" -DORV_DRIVER_OPT="${ORV_ASAN_DRIVER_OPT:-}" \
     -DORV_MODEL_OPT="${ORV_ASAN_MODEL_OPT:-}" >"$out/model-configure.log" 2>&1 &&
   phase "fuzz build: model targets" ninja -C "$model_build" -j"$jobs_max" "${model_targets[@]/%/_fuzz}" "${seed_tools[@]}" \
     ${early_targets[@]+"${early_targets[@]}"} \
     >"$out/model-build.log" 2>&1; then
  for target in "${model_targets[@]}"; do echo built >"$out/$target.result"; done
else
  tail -40 "$out/model-configure.log" "$out/model-build.log" 2>/dev/null || true
  echo "=== fuzz ${model_targets[*]}: does not build ==="
  for target in "${model_targets[@]}"; do echo "build failed" >"$out/$target.result"; done
fi

all_targets=("${lib_targets[@]}" "${model_targets[@]}")
# The runs as one phase; each run's own row is indented in the table and
# left out of its total, since the runs overlap.
run_all() {
  local target binary
  for target in "${all_targets[@]}"; do
    binary="$out/${target}_fuzz"
    [ -x "$binary" ] || binary="$model_build/${target}_fuzz"
    if [ "$(cat "$out/$target.result")" = built ]; then
      spawn run_reported "$target" "$binary"
    fi
  done
  wait
}
phase "fuzz runs, side by side" run_all
for target in "${all_targets[@]}"; do
  result=$(cat "$out/$target.result")
  if [ -f "$out/$target.report" ]; then cat "$out/$target.report"; fi
  case $result in
    passed) ;;
    "build failed")
      [ ! -f "$out/$target.build.log" ] || tail -40 "$out/$target.build.log"
      echo "=== fuzz $target: does not build ==="; status=1; failed_targets+=("$target") ;;
    *) status=1; failed_targets+=("$target") ;;
  esac
done
if [ "$status" -ne 0 ]; then echo "fuzz: failed: ${failed_targets[*]}"; fi
exit $status
