// The built-in selftest ("-selftest"): checks of the kernel-services runtime
// on the running system, before any GPU code runs.
#pragma once

namespace orv {

// Runs every check in order, one report line each, and returns the number
// of failed checks.  Runs on a thread after runtime init; never stops early.
int runtime_selftest();

// The floating-point check's series in extended precision: x = 1, ten
// times x = x * 1.5 + 0.25, returned as the integer part of x * 1000.
// Only inside an FPU section.
int selftest_fpu_series();

}  // namespace orv
