// The kernel heap behind KernelAlloc: blocks of more than 2048 bytes are whole
// pages in a range of their own (page-aligned, guarded); smaller blocks come
// from power-of-two classes carved out of pages of one arena.
#include <string.h>

#include "sim/os/kernel.h"

#ifdef ORV_ASAN
#include <sanitizer/asan_interface.h>
#include <stdio.h>
#include <stdlib.h>
#endif

namespace sim {

static constexpr uint32_t kSmallMax = 2048;
static constexpr int kClasses = 8;  // 16 .. 2048

static int class_of(uint32_t size) {
  int c = 0;
  while ((16u << c) < size) ++c;
  return c;
}

void* Kernel::kalloc(uint32_t size) {
  if (size == 0) return nullptr;
  if (heap_free.empty()) {
    heap_free.resize(kClasses);
    heap_base = heap_top = kspace_alloc(kHeapArenaSize);
    if (!heap_base) fatal("cannot reserve the kernel heap");
    heap_page_class.assign(kHeapArenaSize / kPage, 0);
  }
  if (size > kSmallMax) {
    uint32_t pages = uint32_t((uint64_t(size) + kPage - 1) / kPage);
    uint32_t va = kspace_alloc(pages * kPage);
    if (!va) return nullptr;
    // A block of whole frame groups takes one run of frames when there is
    // one, so it is one host mapping rather than one per page.
    uint32_t run = pages % 8 == 0 ? frames_alloc_run(pages) : 0;  // runs are whole bitmap bytes
    if (run) {
      map_range(va, run, pages, orv::os::kPagePresent | orv::os::kPageWritable, 0);
      big_blocks[va] = pages;
      return ptr32<void>(va);
    }
    for (uint32_t i = 0; i < pages; ++i) {
      uint32_t f = frame_alloc();
      if (!f) {
        for (uint32_t j = 0; j < i; ++j) frame_free(lookup(va + j * kPage) & ~0xFFFu);
        kspace_release(va);
        return nullptr;
      }
      map_page(va + i * kPage, f, orv::os::kPagePresent | orv::os::kPageWritable);
    }
    big_blocks[va] = pages;
    return ptr32<void>(va);
  }
  int c = class_of(size);
  uint32_t csize = 16u << c;
  std::vector<uint32_t>& list = heap_free[c];
  if (list.empty()) {
    if (heap_top >= heap_base + kHeapArenaSize) return nullptr;
    uint32_t f = frame_alloc();
    if (!f) return nullptr;
    map_page(heap_top, f, orv::os::kPagePresent | orv::os::kPageWritable);
    heap_page_class[(heap_top - heap_base) / kPage] = uint8_t(c + 1);
    for (uint32_t off = kPage; off >= csize; off -= csize) list.push_back(heap_top + off - csize);
    heap_top += kPage;
  }
  uint32_t a = list.back();
  list.pop_back();
  heap_live.insert(a);
#ifdef ORV_ASAN
  ASAN_UNPOISON_MEMORY_REGION(ptr32<void>(a), csize);
#endif
  return ptr32<void>(a);
}

void* Kernel::kzalloc(uint32_t size) {
  void* p = kalloc(size);
  if (p) memset(p, 0, size);
  return p;
}

bool Kernel::kfree(void* block) {
  uint32_t a = addr32(block);
  auto big = big_blocks.find(a);
  if (big != big_blocks.end()) {
    for (uint32_t i = 0; i < big->second; ++i) {
      uint32_t pte = lookup(a + i * kPage);
      if (pte) frame_free(pte & ~0xFFFu);
    }
    big_blocks.erase(big);
    kspace_release(a);
    return true;
  }
  if (a >= heap_base && a < heap_top && heap_live.erase(a)) {
    int c = heap_page_class[(a - heap_base) / kPage] - 1;
    heap_free[c].push_back(a);
#ifdef ORV_ASAN
    ASAN_POISON_MEMORY_REGION(ptr32<void>(a), 16u << c);
#endif
    return true;
  }
  return false;
}

bool Kernel::alloc_fault() {
  int64_t n = alloc_calls++;
#ifdef ORV_ASAN
  // ORV_SIM_ALLOC_STACK=N prints who makes allocation N (see
  // Machine::held_allocations).
  static const int64_t traced = [] {
    const char* v = getenv("ORV_SIM_ALLOC_STACK");
    return v ? int64_t(strtoll(v, nullptr, 10)) : int64_t(-1);
  }();
  if (n == traced) {
    // The frame-pointer chain by hand: the driver runs on stacks of its own,
    // where the sanitizer's unwinder stops.
    fprintf(stderr, "--- allocation %lld:", static_cast<long long>(n));
    void** fp = static_cast<void**>(__builtin_frame_address(0));
    for (int depth = 0; depth < 24 && fp && (reinterpret_cast<uintptr_t>(fp) & 7) == 0; ++depth) {
      fprintf(stderr, " %p", fp[1]);
      void** next = static_cast<void**>(fp[0]);
      if (next <= fp || next > fp + (1 << 20)) break;
      fp = next;
    }
    fprintf(stderr, "\n");
  }
#endif
  if (faults.fail_alloc_at < 0 && !faults.fail_alloc_after.empty()) {
    // Only the text written since the last look can hold the first match
    // (less what could straddle the boundary).
    const size_t from = board_searched > faults.fail_alloc_after.size() ? board_searched - faults.fail_alloc_after.size() : 0;
    if (board.find(faults.fail_alloc_after, from) != std::string::npos) faults.fail_alloc_at = n + faults.fail_alloc_after_skip;
    board_searched = board.size();
  }
  return faults.fail_alloc_at >= 0 && n >= faults.fail_alloc_at &&
         n < faults.fail_alloc_at + faults.fail_alloc_count;
}

}  // namespace sim
