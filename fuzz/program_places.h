// Where the request fuzz targets place a program's records: the caller's
// writable pages, a read-only page of its own, a page it gave back, a kernel
// block, page 0 and the top of user space.  The read-only page and the kernel
// block are filled with known bytes so a target can tell that no request
// wrote there.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include "include/kernel/slab.h"
#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"

namespace fuzzplaces {

constexpr uint32_t kPage = 4096;
constexpr uint32_t kKernelGuard = 2 * kPage;

inline orv::u8* kernel_guard = nullptr;

struct places {
  uintptr_t block;     // four pages: 0-1 writable, 2 read-only, 3 writable
  uintptr_t readonly;  // block + 2 pages
  uintptr_t gone;      // a page given back
};

inline uint32_t pick(uint32_t seed, unsigned slot) {
  uint32_t x = seed ^ (slot * 0x9e3779b9u);
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  return x;
}

inline uintptr_t pointer_of(const places& p, unsigned cls, uint32_t off) {
  switch (cls & 7) {
    case 0: return p.block + off % (2 * kPage);
    case 1: return p.readonly + off % kPage;
    case 2: return p.readonly - 1 - off % 64;
    case 3: return p.gone + off % kPage;
    case 4: return reinterpret_cast<uintptr_t>(kernel_guard) + off % kKernelGuard;
    case 5: return off % kPage;
    case 6: return orv::layout::kUserTop - 1 - off % 64;
    default: return p.block + 4 * kPage - 1 - off % 64;
  }
}

// How much of a record the caller can write at `at`: its writable pages
// only (the host maps the read-only page read-only too).
inline size_t writable_at(const places& p, uintptr_t at, size_t len) {
  uintptr_t end;
  if (at >= p.block && at < p.readonly)
    end = p.readonly;
  else if (at >= p.readonly + kPage && at < p.block + 4 * kPage)
    end = p.block + 4 * kPage;
  else
    return 0;
  return end - at < len ? end - at : len;
}

// The kernel block, filled with its known bytes.  Runs on an OS thread.
inline void make_kernel_guard() {
  kernel_guard = static_cast<orv::u8*>(orv::kmalloc(kKernelGuard, orv::GFP_KERNEL));
  if (!kernel_guard) abort();
  for (uint32_t i = 0; i < kKernelGuard; ++i) kernel_guard[i] = static_cast<orv::u8>(0xC5 ^ i);
}

// The read-only page's known bytes, written while it is writable.
inline void fill_readonly(void* page) {
  auto* ro = static_cast<orv::u8*>(page);
  for (uint32_t i = 0; i < kPage; ++i) ro[i] = static_cast<orv::u8>(0x3C ^ (i * 7));
}

// The caller's pages, made once in the program's process.
inline places make_places() {
  places p;
  p.block = reinterpret_cast<uintptr_t>(UserAlloc(4 * kPage));
  void* gone = UserAlloc(kPage);
  if (!p.block || !gone) abort();
  p.gone = reinterpret_cast<uintptr_t>(gone);
  (void)UserFree(gone);
  if (GetPgAddr(gone) != 0) abort();
  p.readonly = p.block + 2 * kPage;
  // A page of its own (remapping gives the block's page back to the OS,
  // which could then hand it to the kernel): filled while writable, then
  // present and user-accessible only.
  const uint32_t frame = AllocPage();
  if (!frame) abort();
  void* ro = reinterpret_cast<void*>(p.readonly);
  MapPage(ro, frame, 0x7);
  fill_readonly(ro);
  MapPage(ro, frame, 0x5);
  return p;
}

// Gives the read-only page's own frame back before the program ends (the
// block's pages go with the program; this one the OS does not know as its).
inline void release_places(const places& p) {
  void* ro = reinterpret_cast<void*>(p.readonly);
  const uint32_t frame = GetPgAddr(ro) & ~(kPage - 1);
  MapPage(ro, 0, 0);
  if (frame) FreePage(frame);
}

}  // namespace fuzzplaces
