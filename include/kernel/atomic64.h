// 64-bit loads and stores of a write-back slot that the GPU and other
// processors share, whole in one access.  The 32-bit image runs without SSE
// registers, so a plain 64-bit atomic load or store would become a library
// call the image does not have; a locked 8-byte compare-and-swap is one
// instruction on every processor the image runs on.  The slot must be
// 8-byte aligned.
#pragma once

#include "include/kernel/types.h"

namespace orv {

using aligned_u64 = u64 __attribute__((aligned(8)));

inline u64 atomic64_read_slot(volatile u32* slot) {
  volatile aligned_u64* p = reinterpret_cast<volatile aligned_u64*>(slot);
  // Swapping 0 for 0 changes nothing and returns the whole current value.
  return __sync_val_compare_and_swap(p, u64(0), u64(0));
}

inline void atomic64_write_slot(volatile u32* slot, u64 value) {
  volatile aligned_u64* p = reinterpret_cast<volatile aligned_u64*>(slot);
  u64 seen = u64(slot[0]) | u64(slot[1]) << 32;
  for (;;) {
    const u64 was = __sync_val_compare_and_swap(p, seen, value);
    if (was == seen) return;
    seen = was;
  }
}

}  // namespace orv
