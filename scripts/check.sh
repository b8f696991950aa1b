#!/usr/bin/env bash
# Runs every check: all four presets are configured, built and tested, then
# the fuzz targets run for a bounded number of inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvgfx-ccache}"
export CCACHE_BASEDIR="$PWD"
jobs=$(nproc)
presets=${ORV_PRESETS:-"image host host-asan i386"}
status=0
for p in $presets; do
  echo "=== preset $p ==="
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs"
  if ! ctest --preset "$p" -j "$jobs" --timeout 600; then status=1; fi
done
echo "=== fuzz targets ==="
if ! scripts/fuzz.sh; then status=1; fi
exit $status
