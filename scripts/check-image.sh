#!/usr/bin/env bash
# Checks the freestanding driver image: it exports driver_entry, imports only
# OrvaleOS services, has no dynamic initialisers and holds no test hook.
set -euo pipefail
image=$1
services=$2
fail=0
undefined=$(nm -u "$image" | awk '{print $2}' | sort -u)
imports=0
for sym in $undefined; do
  if grep -qx "$sym" "$services"; then
    imports=$((imports + 1))
  else
    echo "image: undefined symbol that is not an OrvaleOS service: $sym"
    fail=1
  fi
done
# grep reads all of nm's output: with -q it would stop at the match, nm would
# die of the closed pipe, and pipefail would report the symbol missing.
if ! nm "$image" | grep -E ' T driver_entry$' >/dev/null; then
  echo "image: driver_entry is not defined"
  fail=1
fi
# The test-only list override (tests/support/test_blocks.*) is linked by test
# programs only; the image holds none of it.
if nm "$image" | grep -E 'zeduve_stub_|stub_hooks|add_stub' >/dev/null; then
  echo "image: the image holds test hooks of the block-list override:"
  nm "$image" | grep -E 'zeduve_stub_|stub_hooks|add_stub'
  fail=1
fi
if objdump -h "$image" | grep -E '\.(init_array|ctors)' >/dev/null; then
  echo "image: the image has dynamic initialisers:"
  objdump -h "$image" | grep -E '\.(init_array|ctors)'
  fail=1
fi
echo "image: $(stat -c %s "$image") bytes, $imports OrvaleOS services imported"
exit $fail
