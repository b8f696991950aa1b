#!/bin/sh
# Gives the driver library's writable data sections names of their own
# (orv_driver_data, orv_driver_bss), whose bounds the linker then provides,
# so that the machine model can put the driver's globals back to their
# load-time image when a machine goes (sim/os/driver_image.cpp).
# Fails when the library holds writable data in any other section, which
# would survive from one machine to the next unseen (the fuzzer's coverage
# counters and the source-based coverage counters and records of
# scripts/coverage.sh are the measurement's, not the driver's, and stay).
# Usage: driver-data-sections.sh OBJCOPY READELF LIBRARY
set -eu
objcopy=$1
readelf=$2
lib=$3
"$objcopy" --rename-section .data=orv_driver_data --rename-section .bss=orv_driver_bss "$lib"
bad=$("$readelf" -S -W "$lib" | awk '
  /^ *\[ *[0-9]+\]/ {
    sub(/^ *\[ *[0-9]+\] */, "")
    if ($7 ~ /W/ && $1 !~ /^(orv_driver_data|orv_driver_bss|\.init_array.*|\.fini_array.*|__sancov_.*|__llvm_prf_.*)$/) print $1
  }' | sort -u)
if [ -n "$bad" ]; then
  echo "driver-data-sections: $lib has writable data the machine model cannot reset between machines:" >&2
  echo "$bad" >&2
  exit 1
fi
