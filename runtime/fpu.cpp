// FPU sections: the only places floating-point code may run.  Each OS thread
// slot has a save area; only the outermost begin saves the thread's state and
// only the matching end restores it.
//
// Code inside the sections uses SSE registers as well as the x87 unit, so the
// full state is saved with FXSAVE where the processor has it; the x87-only
// FNSAVE image serves processors without it.
#include "include/kernel/cpufeature.h"
#include "include/kernel/preempt.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"

namespace orv {

namespace {

struct fpu_save_area {
  u32 depth;
  u32 fxsr;  // 1 when the image below was written by FXSAVE
  alignas(16) u8 image[512];  // FXSAVE image, or the 108-byte FNSAVE image
};

// Round to nearest, all exceptions masked, no flags raised.
constexpr u32 kMxcsrDefault = 0x1F80;

constinit fpu_save_area* fpu_areas[layout::kSlotCount] = {};

// The calling thread's slot, 0 when the call is not allowed to touch the FPU
// (hard-interrupt context or a slot outside 1..255).  Warns once.
u32 fpu_slot() {
  const u32 slot = (GetCurrSlot() - layout::kSlotRecordBase) / layout::kSlotRecordSize;
  const bool bad = slot < 1 || slot >= layout::kSlotCount;
  if (WARN_ONCE(in_hardirq() || bad, "kernel_fpu_begin: not allowed here\n")) return 0;
  return slot;
}

}  // namespace

void kernel_fpu_begin() {
  const u32 slot = fpu_slot();
  if (!slot) return;
  fpu_save_area* area = fpu_areas[slot];
  if (!area) {
    area = static_cast<fpu_save_area*>(kmalloc(sizeof(fpu_save_area), GFP_ATOMIC | __GFP_ZERO));
    if (!area) return;
    fpu_areas[slot] = area;
  }
  if (area->depth++) return;
  area->fxsr = cpu_has_feature(X86_FEATURE_FXSR) ? 1 : 0;
  if (area->fxsr)
    cpu::fxsave(area->image);
  else
    cpu::fnsave(area->image);
  // The section runs with the default floating-point environment, whatever
  // the interrupted thread had set: a clean x87 unit, and SSE rounding to
  // nearest with every exception masked.
  cpu::fninit();
  if (area->fxsr && cpu_has_feature(X86_FEATURE_XMM)) cpu::ldmxcsr(kMxcsrDefault);
}

u32 kernel_fpu_save_areas() {
  u32 n = 0;
  for (const fpu_save_area* area : fpu_areas) n += area != nullptr;
  return n;
}

size_t kernel_fpu_save_area_bytes() { return sizeof(fpu_save_area); }

void kernel_fpu_end() {
  if (in_hardirq()) return;
  const u32 slot = (GetCurrSlot() - layout::kSlotRecordBase) / layout::kSlotRecordSize;
  if (slot < 1 || slot >= layout::kSlotCount) return;
  fpu_save_area* area = fpu_areas[slot];
  if (!area || !area->depth) return;
  if (--area->depth) return;
  if (area->fxsr)
    cpu::fxrstor(area->image);
  else
    cpu::frstor(area->image);
}

}  // namespace orv
