// Virtually contiguous areas: vmalloc areas of single pages mapped into a fresh
// kernel range, vmap of page arrays, and the kvmalloc family.  Every range is
// recorded in the page-information table, so the free operations and
// is_vmalloc_addr tell blocks apart by address alone.
#include "include/kernel/vmalloc.h"

#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "runtime/os/orvaleos.h"
#include "runtime/page_info.h"

namespace orv {

namespace {

constexpr u32 kPage = PAGE_SIZE;
constexpr u32 kPageFlags = os::kPagePresent | os::kPageWritable;

void* vmalloc_area(size_t size, bool zero) {
  // Without the page table the area could not be told apart when freed.
  if (size == 0 || size > PAGE_INFO_SPAN || !page_info_ensure()) return nullptr;
  const u32 n = static_cast<u32>((size + kPage - 1) / kPage);
  char* v = static_cast<char*>(AllocKernelSpace(n * kPage));
  if (!v) return nullptr;
  for (u32 i = 0; i < n; ++i) {
    u32 phys = AllocPage();
    if (!phys) {
      release_range(v, i, true);
      return nullptr;
    }
    MapPage(v + size_t{i} * kPage, phys, kPageFlags);
  }
  page_info_set(v, page_info_word(PAGE_KIND_VMALLOC, n));
  if (zero) memset(v, 0, size_t{n} * kPage);
  return v;
}

// Maps `count` frames, frame_of(i) giving the i-th, into a fresh range.
template <typename FrameOf>
void* map_frames(unsigned count, pgprot_t prot, FrameOf frame_of) {
  if (count == 0 || count > PAGE_INFO_SPAN / kPage || !page_info_ensure()) return nullptr;
  char* v = static_cast<char*>(AllocKernelSpace(count * kPage));
  if (!v) return nullptr;
  const u32 flags = (prot & PAGE_PROT_CACHE) | kPageFlags;
  for (unsigned i = 0; i < count; ++i)
    MapPage(v + size_t{i} * kPage, static_cast<u32>(frame_of(i) << PAGE_SHIFT), flags);
  page_info_set(v, page_info_word(PAGE_KIND_MAPPING, count));
  return v;
}

}  // namespace

void* vmalloc(size_t size) { return vmalloc_area(size, false); }
void* vzalloc(size_t size) { return vmalloc_area(size, true); }
void* __vmalloc(size_t size, gfp_t flags) { return vmalloc_area(size, flags & __GFP_ZERO); }

void* vmap(page** pages, unsigned count, unsigned long, pgprot_t prot) {
  return map_frames(count, prot, [pages](unsigned i) { return page_to_pfn(pages[i]); });
}

void* vmap_pfn(const unsigned long* pfns, unsigned count, pgprot_t prot) {
  return map_frames(count, prot, [pfns](unsigned i) { return pfns[i]; });
}

void vunmap(const void* addr) {
  if (!addr) return;
  void* base = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(addr) & PAGE_MASK);
  const u32 word = page_info_get(base);
  if (WARN_ON((word >> 28) != PAGE_KIND_MAPPING)) return;
  page_info_set(base, 0);
  release_range(base, word & PAGE_INFO_VALUE_MASK, false);
}

void vfree(const void* addr) {
  if (!addr) return;
  const u32 word = page_info_get(addr);
  switch (word >> 28) {
    case PAGE_KIND_VMALLOC:
      page_info_set(addr, 0);
      release_range(const_cast<void*>(addr), word & PAGE_INFO_VALUE_MASK, true);
      return;
    case PAGE_KIND_MAPPING:
      vunmap(addr);
      return;
    case PAGE_KIND_NONE:
      // An inner page of one of the runtime's own blocks is not the OS
      // heap's either; anything else is taken for a KernelAlloc block.
      if (!page_info_inside_block(addr)) {
        KernelFree(const_cast<void*>(addr));
        return;
      }
      break;
    default:
      break;
  }
  // A block this runtime carved or mapped itself is not the OS heap's:
  // handing it to KernelFree would corrupt the heap.
  WARN(true, "vfree(%p): not a vmalloc address (type %u)\n", addr, word >> 28);
}

bool is_vmalloc_addr(const volatile void* addr) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  const uintptr_t lo = layout::kKernelBase + layout::kLinearMapSize;
  const uintptr_t hi = layout::kKernelBase + PAGE_INFO_SPAN;
  if (a < lo || a >= hi) return false;
  switch (page_info_kind(addr)) {
    case PAGE_KIND_NONE:
    case PAGE_KIND_MAPPING:
    case PAGE_KIND_VMALLOC:
      return true;
    default:
      return false;
  }
}

void* kvmalloc(size_t size, gfp_t flags, int) {
  if (size > KMALLOC_MAX_CLASS && (flags & GFP_KERNEL) == GFP_KERNEL) {
    void* p = kmalloc(size, flags | __GFP_NOWARN);
    return p ? p : __vmalloc(size, flags);
  }
  return kmalloc(size, flags);
}

void kvfree(const void* addr) {
  if (is_vmalloc_addr(addr))
    vfree(addr);
  else
    kfree(addr);
}

void kvfree_sensitive(const void* addr, size_t len) {
  if (!addr) return;
  memset(const_cast<void*>(addr), 0, len);
  kvfree(addr);
}

void* kvrealloc(const void* p, size_t old_size, size_t new_size, gfp_t flags) {
  if (old_size >= new_size) return const_cast<void*>(p);
  void* q = kvmalloc(new_size, flags, -1);
  if (!q) return nullptr;
  if (p && old_size) memcpy(q, p, old_size);
  kvfree(p);
  return q;
}

}  // namespace orv
