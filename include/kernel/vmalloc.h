// Virtually contiguous areas: vmalloc, vmap of page arrays, and the kvmalloc
// family that picks between kmalloc and vmalloc.
#pragma once

#include "include/kernel/mm.h"

namespace orv {

[[nodiscard]] void* vmalloc(size_t size);
[[nodiscard]] void* vzalloc(size_t size);
[[nodiscard]] void* __vmalloc(size_t size, gfp_t flags);  // zeroed with __GFP_ZERO
[[nodiscard]] inline void* vmalloc_32(size_t size) { return vmalloc(size); }
[[nodiscard]] inline void* vmalloc_node(size_t size, int) { return vmalloc(size); }
// (size, alignment, flags): the alignment is not read (areas are page-aligned).
[[nodiscard]] inline void* __vmalloc_node(size_t size, unsigned long, gfp_t flags) { return __vmalloc(size, flags); }
[[nodiscard]] void* vmap(page** pages, unsigned count, unsigned long flags, pgprot_t prot);
[[nodiscard]] void* vmap_pfn(const unsigned long* pfns, unsigned count, pgprot_t prot);
void vunmap(const void* addr);
void vfree(const void* addr);
bool is_vmalloc_addr(const volatile void* addr);

[[nodiscard]] void* kvmalloc(size_t size, gfp_t flags, int node = -1);
[[nodiscard]] inline void* kvzalloc(size_t size, gfp_t flags) { return kvmalloc(size, flags | __GFP_ZERO); }
[[nodiscard]] inline void* kvmalloc_array(size_t n, size_t size, gfp_t flags) {
  size_t bytes;
  if (__builtin_mul_overflow(n, size, &bytes)) return nullptr;
  return kvmalloc(bytes, flags);
}
[[nodiscard]] inline void* kvcalloc(size_t n, size_t size, gfp_t flags) {
  return kvmalloc_array(n, size, flags | __GFP_ZERO);
}
void kvfree(const void* addr);
void kvfree_sensitive(const void* addr, size_t len);
[[nodiscard]] void* kvrealloc(const void* p, size_t old_size, size_t new_size, gfp_t flags);

}  // namespace orv
