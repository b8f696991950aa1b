// I/O and memory remapping: device memory is mapped with MapIoMem and recorded
// as a mapping of memory the runtime does not own, so iounmap (vunmap) finds
// its page count from the address alone.
#include "include/kernel/io.h"

#include "include/kernel/vmalloc.h"
#include "runtime/os/orvaleos.h"
#include "runtime/page_info.h"

namespace orv {

namespace {

constexpr u64 kPage = PAGE_SIZE;
constexpr u32 kUncached = _PAGE_PCD | _PAGE_PWT;  // 0x18
constexpr u32 kWriteCombined = _PAGE_PWT;         // 0x8: the OS's attribute table makes it WC

void* map_io(resource_size_t phys, size_t size, u32 cache_bits) {
  if (size == 0 || !page_info_ensure()) return nullptr;
  const u64 base = phys & ~(kPage - 1);
  const u64 end = (u64{phys} + size + kPage - 1) & ~(kPage - 1);
  // Nothing above 4 GB can be mapped (no PAE).
  if (end > (u64{1} << 32) || end - base > PAGE_INFO_SPAN) return nullptr;
  const u32 length = static_cast<u32>(end - base);
  char* v = static_cast<char*>(MapIoMem(static_cast<u32>(base), length,
                                        cache_bits | os::kPagePresent | os::kPageWritable));
  if (!v) return nullptr;
  page_info_set(v, page_info_word(PAGE_KIND_MAPPING, static_cast<u32>(length / kPage)));
  return v + (phys & (kPage - 1));
}

}  // namespace

void* ioremap(resource_size_t phys, size_t size) { return map_io(phys, size, kUncached); }
void* ioremap_uc(resource_size_t phys, size_t size) { return map_io(phys, size, kUncached); }
void* ioremap_wc(resource_size_t phys, size_t size) { return map_io(phys, size, kWriteCombined); }
void* ioremap_wt(resource_size_t phys, size_t size) { return map_io(phys, size, kWriteCombined); }
void* ioremap_cache(resource_size_t phys, size_t size) { return map_io(phys, size, 0); }
void* ioremap_prot(resource_size_t phys, size_t size, pgprot_t prot) {
  return map_io(phys, size, prot & PAGE_PROT_CACHE);
}
void iounmap(const volatile void* addr) { vunmap(const_cast<const void*>(addr)); }

void* memremap(resource_size_t phys, size_t size, unsigned long flags) {
  return map_io(phys, size, (flags & MEMREMAP_WC) ? kWriteCombined : 0);
}
void memunmap(const void* addr) { vunmap(addr); }

}  // namespace orv
