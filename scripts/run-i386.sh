#!/bin/sh
# run-i386.sh PROBE QEMU PROGRAM [ARGS...]: the i386 build's runner of its
# test programs and simulator.  Where the kernel runs 32-bit programs itself
# (the probe, a 32-bit program built with them, starts and exits 0), PROGRAM
# runs natively, about ten times faster than translated; elsewhere it runs
# under qemu-i386.  ORV_I386_RUNNER=qemu or =native forces one or the other.
probe=$1
qemu=$2
shift 2
case "${ORV_I386_RUNNER:-auto}" in
  qemu) exec "$qemu" "$@" ;;
  native) exec "$@" ;;
esac
if [ -x "$probe" ] && "$probe" >/dev/null 2>&1; then
  exec "$@"
fi
exec "$qemu" "$@"
