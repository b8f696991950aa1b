#!/usr/bin/env bash
# Boots the driver image on an emulated i386 PC under the stand-in kernel
# (testbench/) and checks what the boots show:
#   - a plain boot prints the machine model's debug-board lines for the same
#     command line and PCI list (one GPU of the driver's table; and an empty list);
#   - "-selftest" boots, with a processor that has FXSR and one without it
#     (the FNSAVE path), pass every check of the built-in selftest;
#   - "-l/boot.log" leaves the log file in the stand-in's file system;
#   - every boot ends through the stand-in's exit within a time-out;
#   - the stand-in's own checks of what the image leans on pass;
#   - images with a foreign import or an unknown relocation are refused.
# Expects the image preset built (build/image) and builds the machine model's
# orvsim (host preset) when it is missing; ORV_SIM and ORV_SIM_RUNNER name
# another build's orvsim and the program that runs it.  Prints "boot checks: N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."

# What the image must show: an empty log file or a selftest that prints no
# lines fails the boot check.  At 0 (for an image without the log thread or
# the selftest's checks) either passes with a message saying so.
expect_log_lines=${ORV_BOOT_EXPECT_LOG:-1}
expect_selftest_lines=${ORV_BOOT_EXPECT_SELFTEST:-1}

image_dir=${ORV_IMAGE_DIR:-build/image}
orvsim=${ORV_SIM:-build/host/orvsim}
orvsim_runner=${ORV_SIM_RUNNER:-}          # e.g. qemu-i386 for the i386 build's orvsim
boot_timeout=${ORV_BOOT_TIMEOUT:-120}      # seconds per boot, for the emulator as a whole
cpu_fxsr="qemu32,+sse2,+rdrand"            # FXSR, SSE2 and RDRAND
cpu_nofxsr="pentium2,-fxsr"                # P6 with MMX, no FXSR and no SSE: FNSAVE
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
passed=0
failed=0
pass() { echo "PASS: $*"; passed=$((passed + 1)); }
flunk() { echo "FAIL: $*"; failed=$((failed + 1)); }

if ! command -v qemu-system-i386 >/dev/null; then
  echo "boot checks: qemu-system-i386 is missing (scripts/deps.sh installs it)"
  echo "boot checks: 0 passed, 1 failed"
  exit 1
fi
for f in "$image_dir/orvgfx.obj" "$image_dir/testbench/orvboot"; do
  if [ ! -f "$f" ]; then
    echo "boot checks: $f is missing: build the image preset first"
    echo "boot checks: 0 passed, 1 failed"
    exit 1
  fi
done
if [ ! -x "$orvsim" ]; then
  cmake --preset host >/dev/null && cmake --build --preset host -j "${ORV_JOBS:-4}" --target orvsim >/dev/null
fi

# The boots spend most of their time waiting in the emulator (a plain boot
# runs a second of real time, a selftest nearly three, on a tenth of a
# processor), so they are all started before any is judged, at most
# $boot_jobs at a time, and are judged in order as they end.
boot_jobs=${ORV_BOOT_JOBS:-4}
declare -A boot_pid boot_cpu
running=()
# start_boot NAME CPU MODULE_ARGS CMDLINE: starts the emulator in the
# background, console in $out/NAME.txt, exit status and milliseconds in
# $out/NAME.rc.
start_boot() {
  local name=$1 cpu=$2 args=$3 cmdline=$4
  if [ "${#running[@]}" -ge "$boot_jobs" ]; then
    wait "${running[0]}"
    running=("${running[@]:1}")
  fi
  (
    start=$(date +%s%N)
    timeout "$boot_timeout" qemu-system-i386 -M pc -m 256 -cpu "$cpu" -display none -monitor none \
      -serial stdio -no-reboot -device isa-debug-exit,iobase=0xf4,iosize=4 \
      -kernel "$image_dir/testbench/orvboot" -initrd "$image_dir/orvgfx.obj $args" \
      -append "$cmdline" </dev/null >"$out/$name.txt" 2>"$out/$name.err"
    echo "$? $((($(date +%s%N) - start) / 1000000))" >"$out/$name.rc"
  ) &
  boot_pid[$name]=$!
  boot_cpu[$name]=$cpu
  running+=("$!")
}
# boot NAME: waits for the boot's end; 0 when the stand-in ended the
# emulator with its pass code (33) in time.
boot() {
  local name=$1 rc ms
  wait "${boot_pid[$name]}" 2>/dev/null
  read -r rc ms <"$out/$name.rc" || { rc=1 ms=0; }
  echo "$name: $ms ms in the emulator (${boot_cpu[$name]})"
  if [ "$rc" -eq 33 ]; then return 0; fi
  if [ "$rc" -eq 124 ]; then echo "$name: no end after $boot_timeout s"; else echo "$name: emulator exit status $rc"; fi
  tail -n 30 "$out/$name.txt"
  cat "$out/$name.err"
  return 1
}

plain_boots=("plain||--no-firmware --bare-gpu|" "nogpu|pci=none|--no-gpu|" "options||--no-firmware --bare-gpu|-force -v7 -m800x600@60 x")
selftest_boots=("selftest-fxsr|$cpu_fxsr" "selftest-fnsave|$cpu_nofxsr")
start_boot stand-in "$cpu_fxsr" "check" ""
for c in "${plain_boots[@]}"; do
  IFS='|' read -r name args simflag cmdline <<<"$c"
  start_boot "$name" "$cpu_fxsr" "$args ms=1000" "$cmdline"
done
for c in "${selftest_boots[@]}"; do
  IFS='|' read -r name cpu <<<"$c"
  start_boot "$name" "$cpu" "" "-selftest"
done
start_boot log "$cpu_fxsr" "" "-l/boot.log"

# 0. The stand-in's own checks: threads, preemption, events, heap, files.
if boot stand-in; then
  pass "the stand-in's own checks"
else
  flunk "the stand-in's own checks"
fi

# 1. Plain boots against the machine model.
# The emulated PC's board has no firmware files, and its GPU no video BIOS
# and no IP discovery table, so the model boots without them.
for c in "${plain_boots[@]}"; do
  IFS='|' read -r name args simflag cmdline <<<"$c"
  if boot "$name"; then
    # shellcheck disable=SC2086
    $orvsim_runner "$orvsim" --cmdline "$cmdline" --ms 1000 $simflag >"$out/$name.model.txt" 2>&1
    if scripts/boot-compare.py board "$out/$name.txt" "$out/$name.model.txt"; then
      pass "$name boot prints the machine model's board"
    else
      flunk "$name boot prints other board lines than the machine model"
    fi
  else
    flunk "$name boot"
  fi
done

# 2. The selftest with both processors.
for c in "${selftest_boots[@]}"; do
  IFS='|' read -r name cpu <<<"$c"
  if ! boot "$name"; then
    flunk "$name boot"
    continue
  fi
  want="fxsr no, sse2 no, rdrand no"
  [ "$name" = selftest-fxsr ] && want="fxsr yes, sse2 yes, rdrand yes"
  grep -q "orvboot: cpu: $want" "$out/$name.txt" ||
    { flunk "$name: the processor does not report $want"; continue; }
  scripts/boot-compare.py selftest "$out/$name.txt"
  case $? in
    0) pass "$name: every selftest check passed" ;;
    4) if [ "$expect_selftest_lines" = 1 ]; then
         flunk "$name: the selftest printed no lines"
       else
         pass "$name: boot ends cleanly; the selftest printed no lines (it runs no checks in this image)"
       fi ;;
    *) flunk "$name: the selftest reports failed checks" ;;
  esac
done

# 3. The log file.
if boot log; then
  scripts/boot-compare.py file "$out/log.txt" /boot.log >"$out/boot.log"
  case $? in
    0) if [ -s "$out/boot.log" ]; then
         if grep -q "orvgfx (zeduve" "$out/boot.log"; then
           pass "log boot: /boot.log holds the log ($(wc -l <"$out/boot.log") lines)"
         else
           flunk "log boot: /boot.log lacks the banner line"; head -n 20 "$out/boot.log"
         fi
       elif [ "$expect_log_lines" = 1 ]; then
         flunk "log boot: /boot.log is empty"
       else
         pass "log boot: /boot.log exists and is empty (this image writes no log lines into it)"
       fi ;;
    *) flunk "log boot: the stand-in's file system holds no /boot.log" ;;
  esac
else
  flunk "log boot"
fi

# 4. Images the stand-in must refuse: one importing a symbol that is no
# OrvaleOS service, one holding a relocation type it does not know.
printf 'extern int printf(const char*, ...);\nint tb_call(void) { return printf("x"); }\n' >"$out/undef.c"
printf 'extern int tb_data;\nint tb_get(void) { return tb_data; }\nint tb_data = 3;\n' >"$out/got.c"
for c in "undef|-fno-pie|load error: undefined symbol printf is no OrvaleOS service" \
         "got|-fPIC|load error: unknown relocation type 43"; do
  IFS='|' read -r name flag message <<<"$c"
  if gcc -m32 -O2 "$flag" -c "$out/$name.c" -o "$out/$name.o" &&
     ld -m elf_i386 -r -o "$out/$name.obj" "$image_dir/orvgfx.obj" "$out/$name.o"; then
    timeout "$boot_timeout" qemu-system-i386 -M pc -m 256 -cpu "$cpu_fxsr" -display none -monitor none \
      -serial stdio -no-reboot -device isa-debug-exit,iobase=0xf4,iosize=4 \
      -kernel "$image_dir/testbench/orvboot" -initrd "$out/$name.obj" </dev/null >"$out/$name.txt" 2>&1
    rc=$?
    if [ $rc -eq 35 ] && grep -q "orvboot: $message" "$out/$name.txt"; then
      pass "an image with a bad $name is refused: $message"
    else
      flunk "an image with a bad $name: exit status $rc, not the load error"; tail -n 5 "$out/$name.txt"
    fi
  else
    flunk "cannot build the $name image"
  fi
done

echo "boot checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
