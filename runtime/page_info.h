// The page-information table: one word per 4 KB page of kernel address space
// from the kernel base up to base + 0x7DC00000, saying what kind of block the
// runtime made there.  A block's first page carries the word; its other pages
// stay 0.  Kind in the top 4 bits, a value (class index or page count) below.
#pragma once

#include "include/kernel/types.h"
#include "runtime/os/layout.h"

namespace orv {

enum page_kind : u32 {
  PAGE_KIND_NONE = 0,      // not made by this runtime, or a page inside a block
  PAGE_KIND_CLASS = 1,     // a size-class page; value: class index 0..8
  PAGE_KIND_LARGE = 2,     // large block of contiguous pages in a fresh range; value: pages
  PAGE_KIND_MAPPING = 3,   // I/O mapping or vmap of memory not owned here; value: pages
  PAGE_KIND_HEAP = 4,      // large block from KernelAlloc; value: pages
  PAGE_KIND_PAGES = 5,     // alloc_pages block mapped into a fresh range; value: pages
  PAGE_KIND_VMALLOC = 6,   // vmalloc area; value: pages
};

inline constexpr u32 PAGE_INFO_SPAN = 0x7DC00000u;               // bytes covered
inline constexpr u32 PAGE_INFO_PAGES = PAGE_INFO_SPAN / 4096;     // 515,072
inline constexpr u32 PAGE_INFO_VALUE_MASK = 0x0FFFFFFFu;

inline constexpr u32 page_info_word(page_kind kind, u32 value) {
  return (static_cast<u32>(kind) << 28) | (value & PAGE_INFO_VALUE_MASK);
}

// Makes the table if it is not there; false when it cannot be allocated.
bool page_info_ensure();
// The word of the page that holds `addr` (0 outside the table or without one).
u32 page_info_get(const volatile void* addr);
inline page_kind page_info_kind(const volatile void* addr) {
  return static_cast<page_kind>(page_info_get(addr) >> 28);
}
inline u32 page_info_value(const volatile void* addr) {
  return page_info_get(addr) & PAGE_INFO_VALUE_MASK;
}
// Sets the word of the page that holds `addr`; ignored outside the table.
void page_info_set(const volatile void* addr, u32 word);
// True when `addr` lies in a later page of a block the runtime made (a page
// whose own word is 0 inside a large block, mapping, page block or vmalloc
// area): such an address is no block of the OS heap either.
bool page_info_inside_block(const volatile void* addr);

// Releases a kernel range: each page is unmapped (its physical page freed when
// free_pages and mapped), then the range goes back with FreeKernelSpace.
void release_range(void* start, u32 pages, bool free_pages);

}  // namespace orv
