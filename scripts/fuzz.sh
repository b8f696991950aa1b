#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) from the driver sources they exercise and a
# small stand-in for everything else, then runs each for a bounded number of
# inputs from a fixed seed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz
mkdir -p "$out"
CXX=${FUZZ_CXX:-clang++}
RUNS=${FUZZ_RUNS:-200000}
# Argument words point anywhere into the fuzz arena, so records (bitmaps,
# resources, socket addresses) may be misaligned; the driver's own records never
# are and x86 reads them either way, so only that one check is off.
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -fno-sanitize=alignment -fno-exceptions -fno-rtti -fno-strict-aliasing -fwrapv
       -DORV_HOST=1 -I. -Iinclude -Wno-unused-parameter)
lib=(lib/vsprintf.cpp lib/vsprintf_ptr.cpp lib/ctype.cpp lib/string.cpp lib/string_helpers.cpp
     lib/time64.cpp lib/uuid.cpp lib/siphash.cpp lib/kstrtox.cpp fuzz/fuzz_support.cpp)
# Sources a target needs beyond the library.
declare -A extra=(
  [modes]="drivers/gpu/drm/drm_modes.cpp drivers/gpu/drm/drm_modes_cmdline.cpp drivers/gpu/drm/drm_print.cpp lib/list_sort.cpp"
)
status=0
for target in vsnprintf sscanf modes; do
  # shellcheck disable=SC2086
  "$CXX" "${flags[@]}" -o "$out/${target}_fuzz" "fuzz/${target}_fuzz.cpp" "${lib[@]}" ${extra[$target]:-}
  echo "=== fuzz $target ($RUNS runs) ==="
  if ! "$out/${target}_fuzz" -runs="$RUNS" -seed=1 -max_len=512 -rss_limit_mb=4096 2>"$out/${target}.log"; then
    tail -40 "$out/${target}.log"
    status=1
  else
    tail -2 "$out/${target}.log"
  fi
done
exit $status
