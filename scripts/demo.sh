#!/usr/bin/env bash
# Builds the host preset and boots the driver on the default simulated machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvgfx-ccache}"
export CCACHE_BASEDIR="$PWD"
# Another checkout's objects of the same sources are hits (see docs/decisions/build-and-ci.md).
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake --preset host >/dev/null
cmake --build --preset host -j "${ORV_JOBS:-$(nproc)}" --target orvsim
exec build/host/orvsim "$@"
