// Pages: page records in a window indexed by frame number, page blocks with
// and without a permanent kernel mapping, the kmap slots, address translation,
// CPU cache maintenance, the memory figures and the runtime's memory set-up.
#pragma once

#include "include/kernel/slab.h"
#include "include/kernel/types.h"

namespace orv {

inline constexpr u32 PAGE_SHIFT = 12;
inline constexpr u32 PAGE_SIZE = 4096;
inline constexpr uintptr_t PAGE_MASK = ~uintptr_t{PAGE_SIZE - 1};
inline constexpr u32 MAX_PFN = 0xFFFFF;  // 32-bit physical addresses: 2^20 frames

// x86 page-table protection bits, as MapPage takes them.
using pgprot_t = u32;
inline constexpr pgprot_t PAGE_KERNEL = 0x3;        // present, writable
inline constexpr pgprot_t PAGE_PROT_CACHE = 0x98;   // write-through, cache disable, attribute table
inline constexpr pgprot_t _PAGE_PWT = 0x8;
inline constexpr pgprot_t _PAGE_PCD = 0x10;
inline constexpr pgprot_t _PAGE_PAT = 0x80;

// One record per physical page frame.  The zone sits in the top two bits of
// `flags`: 0 never used, 1 permanent kernel address, 2 (and 3) high memory.
struct page {
  u32 flags;
  uintptr_t compound_head;  // 0, or for a tail page the head record's address + 1
  uintptr_t lru;            // the page's user
  void* mapping;            // cleared at allocation, then the user's
  unsigned long index;      // position in the page cache holding it, else the user's
  unsigned long private_;   // cleared at allocation, then the user's
  uintptr_t mapcount;       // the page's user
  s32 refcount;
  void* virtual_;           // permanent or current kernel address, 0 when none
};
static_assert(sizeof(void*) != 4 || sizeof(page) == 36, "nine 32-bit words on the target");

inline constexpr u32 PAGE_ZONE_SHIFT = 30;
inline constexpr u32 PAGE_ZONE_MASK = 0xC0000000u;
inline constexpr u32 ZONE_NONE = 0;
inline constexpr u32 ZONE_MAPPED = 1;
inline constexpr u32 ZONE_HIGH = 2;
inline u32 page_zone(const page* p) { return p->flags >> PAGE_ZONE_SHIFT; }
inline bool page_is_high(const page* p) { return page_zone(p) >= ZONE_HIGH; }

// Frames and addresses.
page* pfn_to_page(unsigned long pfn);  // backs the record's window page on first use
unsigned long page_to_pfn(const page* p);
inline phys_addr_t page_to_phys(const page* p) { return static_cast<phys_addr_t>(page_to_pfn(p) << PAGE_SHIFT); }
inline void* page_address(const page* p) { return p->virtual_; }
inline page* compound_head(page* p) {
  return (p->compound_head & 1) ? reinterpret_cast<page*>(p->compound_head - 1) : p;
}
page* virt_to_page(const volatile void* addr);
page* virt_to_head_page(const volatile void* addr);
unsigned long virt_to_pfn(const volatile void* addr);
phys_addr_t __pa(const volatile void* addr);
void* __va(phys_addr_t phys);

// Page blocks.
[[nodiscard]] page* alloc_pages(gfp_t flags, unsigned order);
[[nodiscard]] inline page* alloc_page(gfp_t flags) { return alloc_pages(flags, 0); }
[[nodiscard]] unsigned long __get_free_pages(gfp_t flags, unsigned order);
[[nodiscard]] inline unsigned long __get_free_page(gfp_t flags) { return __get_free_pages(flags, 0); }
[[nodiscard]] unsigned long get_zeroed_page(gfp_t flags);
[[nodiscard]] void* alloc_pages_exact(size_t size, gfp_t flags);
void put_page_order(page* p, unsigned order);  // drops one reference; frees at zero
void put_page_final(page* p);                  // frees a single page at once
inline void __free_pages(page* p, unsigned order) { put_page_order(p, order); }
inline void __free_page(page* p) { put_page_order(p, 0); }
void free_pages(unsigned long addr, unsigned order);
inline void free_page(unsigned long addr) { free_pages(addr, 0); }
void free_pages_exact(void* addr, size_t size);
unsigned get_order(size_t size);  // smallest order whose block holds size

inline constexpr int PAGEVEC_SIZE = 15;
struct pagevec {
  u8 nr;
  page* pages[PAGEVEC_SIZE];
};
void pagevec_release(pagevec* pvec);

// Memory figures.
struct sysinfo {
  u32 uptime;
  u32 loads[3];
  u32 totalram;
  u32 freeram;
  u32 sharedram;
  u32 bufferram;
  u32 totalswap;
  u32 freeswap;
  u16 procs;
  u32 totalhigh;
  u32 freehigh;
  u32 mem_unit;
};
void si_meminfo(sysinfo* info);
u32 totalram_pages();
// Pages that hold page records: backed on first use and kept for good, so
// they are the runtime's, not any allocation's.
u32 page_record_pages();
page* zero_page();

// Kernel mappings of single pages: the 1024 slots of the 4 MB kmap window.
inline constexpr u32 KMAP_SLOTS = 1024;
void* kmap(page* p);
void kunmap(page* p);
void* kmap_local_page_prot(page* p, pgprot_t prot);
inline void* kmap_local_page(page* p) { return kmap_local_page_prot(p, PAGE_KERNEL); }
void kunmap_local(const volatile void* addr);
page* kmap_to_page(const volatile void* addr);
bool in_kmap_window(const volatile void* addr);

// CPU cache maintenance.
void clflush_cache_range(const volatile void* addr, size_t size);
void clflushopt(const volatile void* addr);
int wbinvd_on_all_cpus();
int set_pages_array_wc(page** pages, int count);
int set_pages_array_uc(page** pages, int count);
int set_pages_wb(page* p, int count);
int set_pages_uc(page* p, int count);
int set_memory_uc(unsigned long addr, int pages);
int set_memory_wc(unsigned long addr, int pages);
void flush_tlb_kernel_range(unsigned long start, unsigned long end);

// Memory-pressure callbacks: registration accepts a record and never calls it.
struct shrinker;
struct shrink_control {
  gfp_t gfp_mask;
  unsigned long nr_to_scan;
  unsigned long nr_scanned;
};
struct shrinker {
  unsigned long (*count_objects)(shrinker* s, shrink_control* sc);
  unsigned long (*scan_objects)(shrinker* s, shrink_control* sc);
  int seeks;
};

// Page handling that has nothing to do here.
inline void mark_page_accessed(page*) {}
inline int set_page_dirty(page*) { return 0; }
inline void check_move_unevictable_pages(pagevec*) {}
inline int register_shrinker(shrinker*) { return 0; }
inline void unregister_shrinker(shrinker*) {}
// Pages are never on reclaim lists or mapped into programs here.
inline void lru_add_drain() {}
inline int page_mapped(const page*) { return 0; }
inline int page_mapcount(const page*) { return 0; }
inline int set_page_dirty_lock(page*) { return 0; }

// The runtime's memory set-up: 0 or -12.
int memory_init();

}  // namespace orv
