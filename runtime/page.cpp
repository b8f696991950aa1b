// Page records, page blocks, the kmap window, address translation, cache
// maintenance, the memory figures and the runtime's memory set-up.
//
// Page records live in a window of kernel address space indexed by frame
// number; the window is sparse and backed one 4 KB page at a time on first
// use, so records cost nothing until a frame is looked up.
#include "include/kernel/mm.h"

#include "include/kernel/cpufeature.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "runtime/os/cpu.h"
#include "runtime/os/orvaleos.h"
#include "runtime/page_info.h"

namespace orv {

namespace {

constexpr u32 kPage = PAGE_SIZE;
constexpr u32 kLinearMapEnd = layout::kLinearMapSize;  // physical end of the linear map
constexpr u32 kPageFlags = os::kPagePresent | os::kPageWritable;

// The record window: room for the records of all 2^20 frames (36 MB on the
// target), with one bit per window page saying whether it is backed.
constexpr u32 kWindowBytes =
    static_cast<u32>(((u64{MAX_PFN} + 1) * sizeof(page) + kPage - 1) / kPage * kPage);
constexpr u32 kWindowPages = kWindowBytes / kPage;
constinit page* record_window = nullptr;
constinit u32 window_backed[(kWindowPages + 31) / 32] = {};

// The kmap window: 1024 one-page slots.
constexpr u32 kKmapBytes = KMAP_SLOTS * kPage;
struct kmap_slot {
  page* record;  // NULL for a short-lived local mapping
  u32 use_count;
  u8 used;
};
constinit char* kmap_window = nullptr;
constinit kmap_slot kmap_slots[KMAP_SLOTS] = {};
// Where the search for a short-lived mapping's slot starts: the one after
// the last taken.  Moving on through the window, rather than taking the
// same low slot again at once, lets the OS retire the unmapped slots behind
// it together instead of one at a time.
constinit u32 next_local_slot = 0;
// What each slot showed last (frame and entry flags), and for a few frames
// the slot a short-lived mapping last showed them in.  A frame mapped again
// soon after (the same page cleared or copied once per use) takes its old
// slot back when that slot is free, so the OS maps the same frame at the
// same address again, which it can do without touching its tables.
constexpr u32 kLocalHints = 64;
constinit u32 slot_shown[KMAP_SLOTS] = {};
constinit u32 slot_flags[KMAP_SLOTS] = {};
constinit u16 local_hint[kLocalHints] = {};  // slot + 1; 0: none

constinit u32 total_page_count = 0;
constinit page* zero_page_record = nullptr;
constinit bool memory_ready = false;

inline char* window_page_addr(u32 i) { return reinterpret_cast<char*>(record_window) + size_t{i} * kPage; }
inline bool window_page_backed(u32 i) { return window_backed[i / 32] & (1u << (i % 32)); }

// Reserves the record and kmap windows if they are not there yet; false when
// kernel address space ran out.
bool reserve_windows() {
  if (record_window && kmap_window) return true;
  irq_masked masked;
  if (!record_window) {
    char* w = static_cast<char*>(AllocKernelSpace(kWindowBytes));
    if (!w) return false;
    for (u32 i = 0; i < kWindowPages; ++i) MapPage(w + size_t{i} * kPage, 0, 0);
    record_window = reinterpret_cast<page*>(w);
  }
  if (!kmap_window) {
    kmap_window = static_cast<char*>(AllocKernelSpace(kKmapBytes));
    if (!kmap_window) return false;
  }
  return true;
}

// Backs the window page i with a zeroed page; false when no page can be had.
bool back_window_page(u32 i) {
  if (window_page_backed(i)) return true;
  irq_masked masked;
  if (window_page_backed(i)) return true;
  u32 phys = AllocPage();
  if (!phys) return false;
  MapPage(window_page_addr(i), phys, kPageFlags);
  memset(window_page_addr(i), 0, kPage);
  window_backed[i / 32] |= 1u << (i % 32);
  return true;
}

// Backs the records of frames first .. first + n - 1.
bool back_records(unsigned long first, u32 n) {
  if (!reserve_windows()) return false;
  const u32 lo = static_cast<u32>(first * sizeof(page) / kPage);
  const u32 hi = static_cast<u32>(((first + n) * sizeof(page) - 1) / kPage);
  for (u32 i = lo; i <= hi; ++i)
    if (!back_window_page(i)) return false;
  return true;
}

}  // namespace

u32 page_record_pages() {
  u32 n = 0;
  for (u32 w : window_backed) n += static_cast<u32>(__builtin_popcount(w));
  return n;
}

namespace {

u32 kmap_index(const volatile void* addr) {
  return static_cast<u32>((reinterpret_cast<uintptr_t>(addr) - reinterpret_cast<uintptr_t>(kmap_window)) / kPage);
}

// Takes a free slot and maps the frame there: for kmap the lowest free one,
// for a short-lived mapping (no record) the next free one from where the
// last short-lived search stopped.  Interrupts are masked by the caller.
// Running out of slots is fatal.
void* take_kmap_slot(page* record, phys_addr_t phys, pgprot_t prot) {
  BUG_ON(!reserve_windows());
  const u32 flags = (prot & PAGE_PROT_CACHE) | kPageFlags;
  auto take = [&](u32 i) {
    kmap_slot& s = kmap_slots[i];
    s.used = 1;
    s.use_count = 1;
    s.record = record;
    slot_shown[i] = phys;
    slot_flags[i] = flags;
    char* v = kmap_window + size_t{i} * kPage;
    MapPage(v, phys, flags);
    return v;
  };
  u16& hint = local_hint[(phys >> PAGE_SHIFT) % kLocalHints];
  if (!record && hint) {
    const u32 i = hint - 1u;
    if (!kmap_slots[i].used && slot_shown[i] == phys && slot_flags[i] == flags) return take(i);
  }
  const u32 first = record ? 0 : next_local_slot;
  for (u32 k = 0; k < KMAP_SLOTS; ++k) {
    const u32 i = (first + k) % KMAP_SLOTS;
    if (kmap_slots[i].used) continue;
    if (!record) {
      next_local_slot = (i + 1) % KMAP_SLOTS;
      hint = static_cast<u16>(i + 1);
    }
    return take(i);
  }
  panic("orvdrm: out of kmap slots\n");
}

void free_kmap_slot(u32 i) {
  kmap_slots[i] = {};
  MapPage(kmap_window + size_t{i} * kPage, 0, 0);
}

// Frees a block of 2^order pages given its first record.
void free_block(page* first, unsigned order) {
  const u32 n = 1u << order;
  void* v = first->virtual_;
  if (!page_is_high(first) && v && page_info_kind(v) == PAGE_KIND_PAGES) {
    page_info_set(v, 0);
    for (u32 i = 0; i < n; ++i) MapPage(static_cast<char*>(v) + size_t{i} * kPage, 0, 0);
    FreeKernelSpace(v);
  }
  for (u32 i = 0; i < n; ++i) {
    page* rec = first + i;
    FreePage(static_cast<u32>(page_to_pfn(rec) << PAGE_SHIFT));
    rec->virtual_ = nullptr;
    rec->flags = 0;
  }
}

void flush_page(page* p) {
  void* v = kmap_local_page_prot(p, PAGE_KERNEL);
  clflush_cache_range(v, kPage);
  kunmap_local(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Records and translation
// ---------------------------------------------------------------------------

page* pfn_to_page(unsigned long pfn) {
  if (pfn > MAX_PFN) {
    WARN_ONCE(true, "pfn %lx: above 32-bit physical memory\n", pfn);
    return nullptr;
  }
  // A caller that holds a frame expects its record: no page for it is fatal.
  BUG_ON(!back_records(pfn, 1));
  return record_window + pfn;
}

unsigned long page_to_pfn(const page* p) { return static_cast<unsigned long>(p - record_window); }

phys_addr_t __pa(const volatile void* addr) {
  uintptr_t a = reinterpret_cast<uintptr_t>(addr);
  if (a >= layout::kKernelBase && a - layout::kKernelBase < kLinearMapEnd)
    return static_cast<phys_addr_t>(a - layout::kKernelBase);
  return (GetPgAddr(const_cast<const void*>(addr)) & ~(kPage - 1)) + static_cast<u32>(a & (kPage - 1));
}

void* __va(phys_addr_t phys) {
  if (phys < kLinearMapEnd) return os::os_ptr(layout::kKernelBase + phys);
  WARN_ONCE(true, "__va(%x): not in the linear map\n", phys);
  return nullptr;
}

unsigned long virt_to_pfn(const volatile void* addr) { return __pa(addr) >> PAGE_SHIFT; }

page* virt_to_page(const volatile void* addr) {
  page* rec = pfn_to_page(virt_to_pfn(addr));
  if (!rec || page_is_high(rec)) return rec;
  // The first page of an I/O mapping or vmap shows memory the record's owner
  // mapped elsewhere: leave the record alone.
  if (page_info_kind(addr) == PAGE_KIND_MAPPING) return rec;
  if (!in_kmap_window(addr)) {
    rec->flags = (rec->flags & ~PAGE_ZONE_MASK) | (ZONE_MAPPED << PAGE_ZONE_SHIFT);
    rec->virtual_ = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(addr) & PAGE_MASK);
  }
  return rec;
}

page* virt_to_head_page(const volatile void* addr) { return virt_to_page(addr); }

// ---------------------------------------------------------------------------
// Page blocks
// ---------------------------------------------------------------------------

unsigned get_order(size_t size) {
  unsigned order = 0;
  while ((size_t{kPage} << order) < size && order < 31) ++order;
  return order;
}

page* alloc_pages(gfp_t flags, unsigned order) {
  if (order >= 20) return nullptr;
  const u32 n = 1u << order;
  u32 phys;
  if (order == 0) {
    phys = AllocPage();
  } else {
    phys = AllocPages(n);
    if (phys) {
      const u32 run = (n + 7) & ~7u;
      for (u32 i = n; i < run; ++i) FreePage(phys + i * kPage);
    }
  }
  if (!phys) return nullptr;
  const unsigned long pfn = phys >> PAGE_SHIFT;
  // The records first, so that running out of pages for them gives NULL
  // rather than a stopped thread; the range needs the page table to be freed.
  const bool mapped = !(flags & __GFP_HIGHMEM);
  char* v = nullptr;
  if (!back_records(pfn, n) || (mapped && !page_info_ensure()) ||
      (mapped && !(v = static_cast<char*>(AllocKernelSpace(n * kPage))))) {
    for (u32 i = 0; i < n; ++i) FreePage(phys + i * kPage);
    return nullptr;
  }
  if (mapped) {
    for (u32 i = 0; i < n; ++i) MapPage(v + size_t{i} * kPage, phys + i * kPage, kPageFlags);
    page_info_set(v, page_info_word(PAGE_KIND_PAGES, n));
  }
  const u32 zone = mapped ? ZONE_MAPPED : ZONE_HIGH;
  page* first = record_window + pfn;
  for (u32 i = 0; i < n; ++i) {
    page* rec = first + i;
    rec->flags = zone << PAGE_ZONE_SHIFT;
    rec->compound_head = 0;
    rec->refcount = i == 0 ? 1 : 0;
    rec->mapping = nullptr;
    rec->private_ = 0;
    rec->virtual_ = v ? v + size_t{i} * kPage : nullptr;
  }
  if (flags & __GFP_ZERO) {
    for (u32 i = 0; i < n; ++i) {
      void* m = kmap_local_page_prot(first + i, PAGE_KERNEL);
      memset(m, 0, kPage);
      kunmap_local(m);
    }
  }
  return first;
}

unsigned long __get_free_pages(gfp_t flags, unsigned order) {
  page* p = alloc_pages(flags & ~__GFP_HIGHMEM, order);
  return p ? reinterpret_cast<unsigned long>(p->virtual_) : 0;
}

unsigned long get_zeroed_page(gfp_t flags) { return __get_free_pages(flags | __GFP_ZERO, 0); }

void* alloc_pages_exact(size_t size, gfp_t flags) {
  return reinterpret_cast<void*>(__get_free_pages(flags, get_order(size)));
}

void put_page_order(page* p, unsigned order) {
  bool last;
  {
    irq_masked masked;
    last = --p->refcount == 0;
  }
  if (last) free_block(p, order);
}

void put_page_final(page* p) { free_block(p, 0); }

void free_pages(unsigned long addr, unsigned order) {
  if (!addr) return;
  put_page_order(virt_to_page(reinterpret_cast<void*>(addr)), order);
}

void free_pages_exact(void* addr, size_t size) { free_pages(reinterpret_cast<unsigned long>(addr), get_order(size)); }

void pagevec_release(pagevec* pvec) {
  for (u32 i = 0; i < pvec->nr; ++i) put_page_order(compound_head(pvec->pages[i]), 0);
  pvec->nr = 0;
}

// ---------------------------------------------------------------------------
// Memory figures
// ---------------------------------------------------------------------------

void si_meminfo(sysinfo* info) {
  memset(info, 0, sizeof *info);
  info->totalram = total_page_count;
  info->totalhigh = total_page_count;
  info->mem_unit = kPage;
}

u32 totalram_pages() { return total_page_count; }

page* zero_page() { return zero_page_record; }

// ---------------------------------------------------------------------------
// kmap window
// ---------------------------------------------------------------------------

bool in_kmap_window(const volatile void* addr) {
  return kmap_window && reinterpret_cast<uintptr_t>(addr) - reinterpret_cast<uintptr_t>(kmap_window) < kKmapBytes;
}

void* kmap(page* p) {
  irq_masked masked;
  if (p->virtual_) {
    if (in_kmap_window(p->virtual_)) ++kmap_slots[kmap_index(p->virtual_)].use_count;
    return p->virtual_;
  }
  p->virtual_ = take_kmap_slot(p, page_to_phys(p), PAGE_KERNEL);
  return p->virtual_;
}

void kunmap(page* p) {
  irq_masked masked;
  if (!in_kmap_window(p->virtual_)) return;
  const u32 i = kmap_index(p->virtual_);
  kmap_slot& s = kmap_slots[i];
  if (!s.used || s.record != p) return;
  if (--s.use_count) return;
  p->virtual_ = nullptr;
  free_kmap_slot(i);
}

void* kmap_local_page_prot(page* p, pgprot_t prot) {
  if (!page_is_high(p) && p->virtual_) return p->virtual_;
  irq_masked masked;
  return take_kmap_slot(nullptr, page_to_phys(p), prot);
}

void kunmap_local(const volatile void* addr) {
  irq_masked masked;
  if (!in_kmap_window(addr)) return;
  const u32 i = kmap_index(addr);
  if (kmap_slots[i].used && !kmap_slots[i].record) free_kmap_slot(i);
}

page* kmap_to_page(const volatile void* addr) {
  if (in_kmap_window(addr)) {
    const kmap_slot& s = kmap_slots[kmap_index(addr)];
    if (s.used && s.record) return s.record;
  }
  return virt_to_page(addr);
}

// ---------------------------------------------------------------------------
// Cache maintenance
// ---------------------------------------------------------------------------

void clflush_cache_range(const volatile void* addr, size_t size) {
  const uintptr_t line = boot_cpu_data.clflush_size ? boot_cpu_data.clflush_size : 64;
  const uintptr_t start = reinterpret_cast<uintptr_t>(addr);
  const uintptr_t end = start + size;
  cpu::mfence();
  for (uintptr_t a = start & ~(line - 1); a < end; a += line) cpu::clflush(reinterpret_cast<const volatile void*>(a));
  cpu::mfence();
}

void clflushopt(const volatile void* addr) { cpu::clflushopt(addr); }

int wbinvd_on_all_cpus() {
  cpu::wbinvd();
  return 0;
}

int set_pages_array_wc(page** pages, int count) {
  for (int i = 0; i < count; ++i) flush_page(pages[i]);
  return 0;
}

int set_pages_array_uc(page** pages, int count) { return set_pages_array_wc(pages, count); }

int set_pages_wb(page*, int) { return 0; }

int set_pages_uc(page* p, int count) {
  for (int i = 0; i < count; ++i) flush_page(p + i);
  return 0;
}

int set_memory_uc(unsigned long addr, int pages) {
  if (pages > 0) clflush_cache_range(reinterpret_cast<void*>(addr), size_t(pages) * kPage);
  return 0;
}

int set_memory_wc(unsigned long addr, int pages) { return set_memory_uc(addr, pages); }

void flush_tlb_kernel_range(unsigned long start, unsigned long end) {
  for (unsigned long a = start & PAGE_MASK; a < end; a += kPage) cpu::invlpg(reinterpret_cast<void*>(a));
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------

int memory_init() {
  if (memory_ready) return 0;
  if (!page_info_ensure()) return -ENOMEM;
  if (!reserve_windows()) return -ENOMEM;
  if (!zero_page_record) {
    zero_page_record = alloc_pages(GFP_KERNEL | __GFP_ZERO, 0);
    if (!zero_page_record) return -ENOMEM;
  }
  total_page_count = os::sys_total_memory_kb() / 4;
  memory_ready = true;
  return 0;
}

}  // namespace orv
