#!/usr/bin/env bash
# Installs the Debian packages the build needs when any is missing, and the
# ones named as arguments (a tool's own, e.g. scripts/coverage.sh's).
set -euo pipefail
need=()
for p in g++ g++-multilib cmake ninja-build ccache qemu-user googletest binutils python3 clang libclang-rt-14-dev qemu-system-x86 mold python3-pil fonts-dejavu-core zlib1g-dev libcli11-dev "$@"; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi
