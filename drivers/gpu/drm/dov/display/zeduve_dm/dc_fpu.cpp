// Per-thread nesting of the Display Core's floating-point sections over the
// kernel's FPU sections.
#include "drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu.h"

#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"

namespace orv {

namespace {

// Indexed by the thread's OS slot; slot 0 collects calls from outside a
// valid slot.
constinit int fpu_depth[layout::kSlotCount] = {};
constinit bool assert_warned = false;

int& depth_of_current() { return fpu_depth[layout::slot_of_record(GetCurrSlot())]; }

}  // namespace

void dc_fpu_begin(const char* function_name, int line) {
  int& depth = depth_of_current();
  if (++depth == 1) kernel_fpu_begin();
}

void dc_fpu_end(const char* function_name, int line) {
  int& depth = depth_of_current();
  if (--depth <= 0) {
    depth = 0;
    kernel_fpu_end();
  }
}

void dc_assert_fp_enabled() {
  if (depth_of_current() > 0 || assert_warned) return;
  assert_warned = true;
  warn_at("drivers/gpu/drm/dov/display/zeduve_dm/dc_fpu", 65, 9, nullptr);
}

int dc_fpu_depth() { return depth_of_current(); }

}  // namespace orv
