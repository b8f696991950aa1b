// Test blocks behind listed IP blocks: the test-only list override.  While a
// test sets `zeduve_stub_block_hook`, every block a family lists becomes a
// test block whose hooks call it (tests record and fail hooks through it);
// a built block then runs its own hook after the recorded one, unless its
// type is in `zeduve_stub_only_types`.  Linked into test programs only
// (tests, benchmarks, fuzz targets): the driver's own listing functions in
// drivers/gpu/drm/dov/zeduve/zeduve_ip.cpp are weak, and this library's take their place.
#pragma once

#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;

enum zeduve_stub_hook : int {
  ZEDUVE_HOOK_EARLY_INIT, ZEDUVE_HOOK_SW_INIT, ZEDUVE_HOOK_HW_INIT, ZEDUVE_HOOK_LATE_INIT,
  ZEDUVE_HOOK_RESUME, ZEDUVE_HOOK_SET_CG, ZEDUVE_HOOK_SET_PG, ZEDUVE_HOOK_EARLY_FINI,
  ZEDUVE_HOOK_HW_FINI, ZEDUVE_HOOK_SW_FINI, ZEDUVE_HOOK_LATE_FINI, ZEDUVE_HOOK_SUSPEND,
  // The soft-reset hooks; a non-zero answer of the check means "hung".
  ZEDUVE_HOOK_CHECK_SOFT_RESET, ZEDUVE_HOOK_PRE_SOFT_RESET, ZEDUVE_HOOK_SOFT_RESET, ZEDUVE_HOOK_POST_SOFT_RESET,
};
// Called by each hook of test block `index` (named `name`) while set; its
// answer is the hook's (0: go on, for the built block's own hook too).
using zeduve_stub_hook_fn = int (*)(zeduve_device* adev, int index, const char* name, zeduve_stub_hook hook, u32 state);
extern zeduve_stub_hook_fn zeduve_stub_block_hook;
// Under the hook: block types (bit per type) whose built block is listed as
// a test block only, without its own hooks (a test of memory start-up on a
// board whose memory controller would otherwise be live).
extern u32 zeduve_stub_only_types;

}  // namespace orv
