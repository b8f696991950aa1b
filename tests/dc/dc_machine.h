// A bare simulated machine for the Display Core's computation tests: code
// that may log, warn or allocate runs on an OS thread after the runtime's
// memory set-up, and the test reads what reached the debug board.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "drivers/gpu/drm/dov/display/include/fixed31_32.h"
#include "include/drm/drm_print.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace dctest {

class DcMachineTest : public ::testing::Test {
 protected:
  orvtest::Machine machine;

  void SetUp() override {
    machine.run_program([] {
      orv::identify_boot_cpu();
      ASSERT_EQ(orv::memory_init(), 0);
    });
    orv::console_set_level(8);
    orv::drm_debug_mask = orv::DRM_UT_DRIVER | orv::DRM_UT_KMS;
  }

  // Runs fn on an OS thread and returns what it put on the board.
  std::string on_board(orvtest::CallRef<void()> fn) {
    const size_t before = machine.board().size();
    machine.run_program(fn);
    return machine.board().substr(before);
  }
};

inline int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

// Fixed-point values and their long double readings.
inline constexpr long double kRawUnit = 4294967296.0L;  // raw units per 1.0

inline long double to_ld(orv::fixed31_32 a) { return static_cast<long double>(a.value) / kRawUnit; }
inline orv::fixed31_32 raw(long long v) { return orv::fixed31_32{v}; }
// The nearest raw value of x.
inline orv::fixed31_32 fx(long double x) { return orv::fixed31_32{static_cast<long long>(std::llroundl(x * kRawUnit))}; }
// Distance in raw units between a fixed-point result and a reference.
inline long double raw_error(orv::fixed31_32 got, long double want) {
  return std::fabs(static_cast<long double>(got.value) - want * kRawUnit);
}

}  // namespace dctest
