// Reading a VezerIvir power table: a bounded view of the table bytes (a read
// past the end gives 0 and marks the view bad), zeroed allocation of the
// in-memory tables with a flexible entry array, and their release.
#pragma once

#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "include/kernel/slab.h"

namespace orv::pk {

struct table_view {
  const u8* p;
  u32 size;
  bool bad = false;
  u8 b(u32 o) {
    if (!p || o >= size) {
      bad = true;
      return 0;
    }
    return p[o];
  }
  u16 w(u32 o) { return u16(b(o) | (b(o + 1) << 8)); }
  u32 d(u32 o) { return w(o) | (u32(w(o + 2)) << 16); }
  u32 c24(u32 o) { return w(o) | (u32(b(o + 2)) << 16); }
  bool fits(u32 o, u32 n) {
    if (!p || o > size || n > size - o) {
      bad = true;
      return false;
    }
    return true;
  }
};

// A table with `n` entries of the record's flexible entry array.
template <typename T, typename E>
T* alloc_table(u32 n) {
  const size_t size = sizeof(T) + size_t(n ? n - 1 : 0) * sizeof(E);
  return static_cast<T*>(kzalloc(size, GFP_KERNEL));
}

template <typename T>
void free_table(T*& p) {
  kfree(p);
  p = nullptr;
}

}  // namespace orv::pk
