#!/usr/bin/env bash
# Fails when the driver image records where it was built: the source root or
# the build folder, absolute or relative, must not appear in it; the source
# paths it holds (those of the warnings) must be relative to the project.
# Usage: check-image-paths.sh IMAGE SOURCE_ROOT BUILD_DIR
set -euo pipefail
image=$1
src=$2
bld=$3
status=0
texts=$(strings -a "$image")
for p in "$src" "$bld"; do
  if grep -qF -- "$p" <<<"$texts"; then
    echo "image holds the path $p:"
    grep -F -- "$p" <<<"$texts" | sort -u | head -5
    status=1
  fi
done
if grep -qE '(^|[^.])\.\./[^ ]*\.(cpp|h)' <<<"$texts"; then
  echo "image holds source paths relative to the build folder:"
  grep -E '(^|[^.])\.\./[^ ]*\.(cpp|h)' <<<"$texts" | sort -u | head -5
  status=1
fi
if ! grep -qx 'lib/vsprintf.cpp' <<<"$texts"; then
  echo "image lacks the project-relative path lib/vsprintf.cpp of its warnings"
  status=1
fi
[ $status -eq 0 ] && echo "image paths: project-relative only"
exit $status
