// Checks on addresses that OrvaleOS programs hand the driver.  Programs and
// the kernel share one address space; a program's memory lies below the
// kernel base, and page 0 is never a program's.
#pragma once

#include "include/kernel/types.h"
#include "runtime/os/layout.h"

namespace orv {

// True when [p, p + n) lies wholly in user space without wrapping.
inline bool access_ok(const volatile void* p, size_t n) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (n == 0) return true;
  if (a < layout::kPageSize || a >= layout::kUserTop) return false;
  return n <= layout::kUserTop - a;
}

}  // namespace orv
