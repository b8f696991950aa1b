// Paging: x86 page directories and tables kept in simulated RAM, mirrored by
// real host mappings of the RAM and BAR files, so that aliases behave as on
// the target.  Register windows are mapped inaccessible and reached through
// the MMIO primitives.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <type_traits>

#include "sim/os/kernel.h"

#ifdef ORV_ASAN
#include <sanitizer/asan_interface.h>

#include <sanitizer/allocator_interface.h>

// The driver's undefined-behaviour checks trap in place; the sanitizer then
// reports the trap like a bad access, with the stack, file and line.  The
// host blocks' allocation and release stacks keep 8 frames (the default 30
// cost about 3 % of a board boot's CPU in unwinding and storing them): the
// driver's own memory lies in the model's RAM, whose bad accesses the
// model's poisoning reports with the faulting stack whole.
extern "C" const char* __asan_default_options() { return "handle_sigill=1:malloc_context_size=8"; }

namespace {

// The sanitizer's allocator serves every block above 128 KB with a mapping
// of its own and unmaps it once the block leaves the quarantine, so each
// picture, screen copy and large table a test makes (8 MB for a 1080p
// picture) is new memory that the host enters a page at a time, one fault
// per 4 KB: most of a scenario test's system time.  Such a block's whole
// 2 MB frames are offered to the host's large pages instead (one fault per
// 2 MB; where the host keeps large pages for mappings that ask, as this
// one does, a 1080p picture's first touch costs about a third).  The
// block, its red zones and every check are the allocator's as before; a
// host without large pages ignores the advice.
constexpr uintptr_t kLargePage = 2u << 20;

void advise_large_pages(const volatile void* p, size_t bytes) {
  if (bytes < kLargePage) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kLargePage - 1);
  if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void no_free_hook(const volatile void*) {}

// The runtime takes a pair of hooks or none.  ORV_SIM_LARGE_PAGES=0 leaves
// the blocks as the allocator maps them, to compare costs.
[[gnu::constructor]] void install_allocation_hook() {
  const char* v = getenv("ORV_SIM_LARGE_PAGES");
  if (v && strcmp(v, "0") == 0) return;
  (void)__sanitizer_install_malloc_and_free_hooks(advise_large_pages, no_free_hook);
}

}  // namespace
#endif

namespace sim {

using orv::layout::kKernelBase;

static OpenBus g_open_bus;
static constexpr size_t kMmioTableBytes = size_t(kKernelSpan / kPage) * sizeof(MmioPage);
static constexpr size_t kHeldTableBytes = size_t(kKernelSpan / kPage) * sizeof(uint32_t);

static uint64_t g_host_reserves = 0;
uint64_t host_reserve_calls() { return g_host_reserves; }

static void host_reserve(uintptr_t va, size_t bytes, bool noreplace) {
  ++g_host_reserves;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (noreplace ? MAP_FIXED_NOREPLACE : MAP_FIXED);
  void* p = mmap(reinterpret_cast<void*>(va), bytes, PROT_NONE, flags, -1, 0);
  if (p != reinterpret_cast<void*>(va)) {
    if (p != MAP_FAILED) munmap(p, bytes);
    fatal("cannot reserve host address range 0x%lx + 0x%lx", (unsigned long)va, (unsigned long)bytes);
  }
}

// Maps bytes of a file at va, entered populated when asked: a page entered
// without it costs the host a fault at first touch on top of the mapping.
void Kernel::host_map(uint32_t va, uint32_t bytes, int prot, int fd, uint64_t offset, bool populate) {
  void* r = mmap(ptr32<void>(va), bytes, prot, MAP_SHARED | MAP_FIXED | (populate ? MAP_POPULATE : 0), fd, off_t(offset));
  if (r != ptr32<void>(va)) fatal("host mapping of 0x%x failed", va);
  ++host_map_calls;
  host_map_pages += bytes / kPage;
}

static void unpoison(uint32_t va, uint32_t bytes) {
#ifdef ORV_ASAN
  ASAN_UNPOISON_MEMORY_REGION(ptr32<void>(va), bytes);
#else
  (void)va;
  (void)bytes;
#endif
}

static void poison(uint32_t va, uint32_t bytes) {
#ifdef ORV_ASAN
  ASAN_POISON_MEMORY_REGION(ptr32<void>(va), bytes);
#else
  (void)va;
  (void)bytes;
#endif
}

// The kernel range and the user window are reserved once for the life of
// the process, when it loads, so that host mappings made between machines
// (a test's GPU memory, say) never settle there.
namespace {
constexpr uint32_t kUserWindow = 0x10000000u;

struct Reservations {
  uintptr_t user_base = 0;
  bool kernel = false;
  void take() {
    if (kernel) return;
    void* p = mmap(ptr32<void>(kKernelBase), kKernelSpan, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != ptr32<void>(kKernelBase)) return;
    kernel = true;
    // User memory: a window below the kernel base that the host leaves free.
    for (uint32_t base = kKernelBase - 2 * kUserWindow; base >= 0x08000000u; base -= kUserWindow / 2) {
      void* u = mmap(ptr32<void>(base), kUserWindow, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
      if (u == ptr32<void>(base)) {
        user_base = base;
        return;
      }
      if (u != MAP_FAILED) munmap(u, kUserWindow);
    }
  }
  Reservations() { take(); }
};
Reservations g_reserved;
}  // namespace

void Kernel::vmem_init() {
  g_reserved.take();
  if (!g_reserved.kernel) fatal("cannot reserve the kernel address range 0x%x + 0x%x", kKernelBase, kKernelSpan);
  if (!g_reserved.user_base) fatal("no host address range left for user memory");
  host_reserve(kKernelBase, kKernelSpan, false);
  const char* eager = getenv("ORV_SIM_EAGER_UNMAP");
  eager_unmap = eager && strcmp(eager, "1") == 0;
  run_va = run_phys = ahead_va = ahead_end = 0;
  urun_va = urun_phys = uahead_va = uahead_end = 0;
  windows.clear();
  window_bytes = 0;
  user_base = g_reserved.user_base;
  user_end = user_base + kUserWindow;
  host_reserve(user_base, kUserWindow, false);
  uspace_free[uint32_t(user_base)] = kUserWindow;
  uspace_cursor = uint32_t(user_base);
  // ORV_SIM_KERNEL_SPREAD=BYTES (whole pages, at most 4 MB) leaves so many
  // more bytes free below every range the kernel range hands out, as another
  // build's kernel base, host stacks and device windows move what follows: a
  // story must cost the same either way.
  kspace_spread = 0;
  if (const char* v = getenv("ORV_SIM_KERNEL_SPREAD"); v && *v) {
    char* end = nullptr;
    const unsigned long long n = strtoull(v, &end, 0);
    if (*end || n % kPage || n > (4u << 20))
      fatal("ORV_SIM_KERNEL_SPREAD=%s: not a whole number of pages up to 4 MB", v);
    kspace_spread = uint32_t(n);
  }
  kspace_free[kKernelDynBase] = kKernelEnd - kKernelDynBase;
  kspace_cursor = kKernelDynBase;
  static_assert(std::is_trivially_copyable_v<MmioPage>, "zero bytes are the empty record");
  void* table = mmap(nullptr, kMmioTableBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
  if (table == MAP_FAILED) fatal("cannot map the MMIO page table");
  mmio_kpages = static_cast<MmioPage*>(table);
  void* held = mmap(nullptr, kHeldTableBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                    -1, 0);
  if (held == MAP_FAILED) fatal("cannot map the table of held unmaps");
  held_kpages = static_cast<uint32_t*>(held);
  held_count = 0;
  held_list.clear();

  kernel_pd = table_frame_alloc();
  ++table_frames;
  // The linear map: physical 0..8 MB at the kernel base.
  map_range(kKernelBase, 0, orv::layout::kLinearMapSize / kPage, orv::os::kPagePresent | orv::os::kPageWritable);
}

void Kernel::vmem_fini() {
  // Back to bare reservations: the memory goes, the ranges stay the model's.
  for (uint32_t va : held_list)
    if (held_slot(va)) unpoison(va, kPage);
  held_list.clear();
  held_count = 0;
  if (uahead_end) unpoison(uahead_va, uahead_end - uahead_va);
  urun_va = uahead_va = uahead_end = 0;
  for (const DeviceWindow& w : windows)
    if (w.va) clear_poisoned_shadow(w.va, uint32_t(w.page.size()) * kPage);
  windows.clear();
  window_bytes = 0;
  host_reserve(kKernelBase, kKernelSpan, false);
  host_reserve(user_base, kUserWindow, false);
  if (mmio_kpages) munmap(mmio_kpages, kMmioTableBytes);
  mmio_kpages = nullptr;
  if (held_kpages) munmap(held_kpages, kHeldTableBytes);
  held_kpages = nullptr;
}

uint32_t Kernel::pd_for(uint32_t va) const {
  if (va >= kKernelBase) return kernel_pd;
  Context* c = t_ctx;
  if (c && c->is_thread) return static_cast<OsThread*>(c)->process->pd;
  return kernel_pd;
}

uint32_t* Kernel::pte_slot(uint32_t va, bool create, uint32_t pd) {
  if (!pd) pd = pd_for(va);
  uint32_t* dir = reinterpret_cast<uint32_t*>(ram_host + pd);
  uint32_t& pde = dir[va >> 22];
  if (!(pde & orv::os::kPagePresent)) {
    if (!create) return nullptr;
    uint32_t pt = table_frame_alloc();
    if (!pt) fatal("out of RAM for page tables");
    ++table_frames;
    pde = pt | (va < kKernelBase ? 7u : 3u);
  }
  uint32_t* table = reinterpret_cast<uint32_t*>(ram_host + (pde & ~0xFFFu));
  return &table[(va >> 12) & 1023];
}

static MmioPage* mmio_slot(Kernel& k, uint32_t va) {
  if (va >= kKernelBase && va < kKernelEnd) return &k.mmio_kpages[(va - kKernelBase) / kPage];
  return &k.mmio_upages[va & ~0xFFFu];
}

// Larger RAM mappings (the linear map) are left to fault in page by page.
static constexpr uint32_t kPopulateMaxPages = 1024;

void Kernel::map_range(uint32_t va, uint32_t phys, uint32_t pages, uint32_t flags, uint32_t pd) {
  int prot = (flags & orv::os::kPageWritable) ? PROT_READ | PROT_WRITE : PROT_READ;
  bool present = flags & orv::os::kPagePresent;
  // A range lies wholly inside a window or wholly outside all of them.
  if (DeviceWindow* w = windows.empty() ? nullptr : window_at(va)) {
    for (uint32_t i = 0; i < pages; ++i) {
      const uint32_t p = phys + i * kPage;
      map_window_page(*w, va + i * kPage, p, present ? resolve(p) : Backing{}, flags, pd);
    }
    return;
  }
  uint32_t i = 0;
  while (i < pages) {
    uint32_t v = va + i * kPage, p = phys + i * kPage;
    Backing b = present ? resolve(p) : Backing{};
    uint32_t n = 1;
    if (b.kind == Backing::Ram || b.kind == Backing::Memory) {
      uint64_t avail = (b.extent + kPage - 1) / kPage;
      n = uint32_t(avail < pages - i ? avail : pages - i);
      // RAM and device memory are entered populated: the host then takes no
      // fault per page at first touch, which costs as much as the mapping
      // itself (a buffer in VRAM is cleared through a fresh mapping).
      const bool populate = n <= kPopulateMaxPages;
      // A held-back unmap of this very frame, with the same access, is
      // still the host mapping asked for, as is a user page mapped ahead.
      bool reuse = false;
      if (uahead_end && v < kKernelBase) {
        if (n == 1 && v == uahead_va && p == uahead_phys && b.fd == uahead_fd &&
            (flags & orv::os::kPageWritable) == (uahead_flags & orv::os::kPageWritable)) {
          reuse = true;
          unpoison(v, kPage);
          uahead_va += kPage;
          uahead_phys += kPage;
          if (uahead_va == uahead_end) uahead_va = uahead_end = 0;
        } else {
          settle_user_ahead();
        }
      }
      if (held_count) {
        const uint32_t h = n == 1 && b.kind == Backing::Ram && is_held(v) ? held_slot(v) : 0;
        if (h && (h & ~0xFFFu) == p && (h & orv::os::kPageWritable) == (flags & orv::os::kPageWritable)) {
          unhold(v);
          reuse = true;
          if (v == ahead_va && ahead_va < ahead_end) ahead_va += kPage;
        } else {
          drop_held(v, n);
        }
      }
      if (!reuse && v < kKernelBase) {
        // A run of one-page mappings in a user block: the rest of the block
        // goes in the same host call.
        uint32_t total = n;
        const UserBlock* ub = nullptr;
        if (n == 1 && !eager_unmap && v == urun_va + kPage && p == urun_phys + kPage && b.fd == urun_fd &&
            (ub = user_block_at(v)) != nullptr) {
          const uint64_t left = (uint64_t(ub->start) + uint64_t(ub->pages) * kPage - v) / kPage;
          const uint64_t avail = b.extent / kPage;
          total = uint32_t(std::min<uint64_t>({left, avail, kPopulateMaxPages}));
          if (total < 1) total = 1;
        }
        host_map(v, total * kPage, prot, b.fd, b.offset, populate);
        if (total > n) {
          uahead_va = v + kPage;
          uahead_end = v + total * kPage;
          uahead_phys = p + kPage;
          uahead_flags = flags;
          uahead_fd = b.fd;
          uahead_pd = pd ? pd : pd_for(v);
          poison(uahead_va, uahead_end - uahead_va);
        }
      } else if (!reuse) {
        // A run of one-page mappings: the pages after this one go in the
        // same host call and are held until asked for.
        const uint32_t total = n == 1 && b.kind == Backing::Ram ? map_ahead_pages(v, p, b) : n;
        if (total > n && held_count) drop_held(v + kPage, total - 1);
        host_map(v, total * kPage, prot, b.fd, b.offset, populate);
        for (uint32_t j = n; j < total; ++j) hold(v + j * kPage, ((p + j * kPage) & ~0xFFFu) | (flags & 0xFFFu));
        if (total > n) {
          ahead_va = v + kPage;
          ahead_end = v + total * kPage;
        }
      }
      if (n == 1 && b.kind == Backing::Ram && v >= kKernelBase) {
        run_va = v;
        run_phys = p;
      }
      if (v < kKernelBase) {
        urun_va = n == 1 ? v : 0;
        urun_phys = p;
        urun_fd = b.fd;
      }
      for (uint32_t j = 0; j < n; ++j) {
        MmioPage* m = mmio_slot(*this, v + j * kPage);
        if (m->handler) *m = MmioPage{};  // a clean slot stays untouched
      }
      if (v < kKernelBase)
        for (uint32_t j = 0; j < n; ++j) mmio_upages.erase(v + j * kPage);
    } else {
      if (held_count) drop_held(v, 1);
      if (uahead_end && v < kKernelBase) settle_user_ahead();
      if (v < kKernelBase) urun_va = 0;
      host_reserve(v, kPage, false);
      if (present) {
        MmioPage* m = mmio_slot(*this, v);
        m->handler = b.kind == Backing::Registers ? b.regs : &g_open_bus;
        m->offset = b.reg_offset;
      }
    }
    for (uint32_t j = 0; j < n; ++j) {
      uint32_t* pte = pte_slot(v + j * kPage, true, pd);
      *pte = ((p + j * kPage) & ~0xFFFu) | (flags & 0xFFFu);
    }
    i += n;
  }
}

void Kernel::map_page(uint32_t va, uint32_t phys, uint32_t flags) { map_range(va, phys, 1, flags, 0); }

void Kernel::unmap_page(uint32_t va) {
  va &= ~0xFFFu;
  if (DeviceWindow* w = windows.empty() ? nullptr : window_at(va)) {
    unmap_window_page(*w, va, false);
    return;
  }
  uint32_t old = 0;
  if (uint32_t* pte = pte_slot(va, false)) {
    old = *pte;
    *pte = 0;
  }
  if (va < kKernelBase) {
    if (uahead_end) settle_user_ahead();
    urun_va = 0;
    host_reserve(va, kPage, false);
    mmio_upages.erase(va);
    return;
  }
  MmioPage& m = mmio_kpages[(va - kKernelBase) / kPage];
  const bool registers = m.handler != nullptr;
  if (registers) m = MmioPage{};
  if (eager_unmap) {
    host_reserve(va, kPage, false);
    return;
  }
  // A page that was not present, or showed registers (reached through the
  // MMIO primitives), has no accessible host mapping to take away.
  if (!(old & orv::os::kPagePresent) || registers) return;
  hold(va, old);
  if (held_count >= kHeldUnmapsMax) flush_held_unmaps();
}

void Kernel::settle_user_ahead() {
  const uint32_t start = uahead_va, end = uahead_end;
  uahead_va = uahead_end = 0;
  urun_va = 0;
  if (start >= end) return;
  unpoison(start, end - start);
  // Back to what the entries say, one host call per run of frames that
  // follow each other in one file (mostly the block's own frames, as one).
  for (uint32_t v = start; v < end;) {
    const uint32_t* pte = pte_slot(v, false, uahead_pd);
    const uint32_t e = pte ? *pte : 0;
    const Backing b = (e & orv::os::kPagePresent) ? resolve(e & ~0xFFFu) : Backing{};
    if (b.kind != Backing::Ram && b.kind != Backing::Memory) {
      host_reserve(v, kPage, false);
      v += kPage;
      continue;
    }
    uint32_t n = 1;
    while (v + n * kPage < end && n < kPopulateMaxPages && uint64_t(n + 1) * kPage <= b.extent) {
      const uint32_t* q = pte_slot(v + n * kPage, false, uahead_pd);
      if (!q || (*q & ~0xFFFu) != (e & ~0xFFFu) + n * kPage || (*q & 0xFFFu) != (e & 0xFFFu)) break;
      ++n;
    }
    host_map(v, n * kPage, (e & orv::os::kPageWritable) ? PROT_READ | PROT_WRITE : PROT_READ, b.fd, b.offset, true);
    v += n * kPage;
  }
}

uint32_t Kernel::map_ahead_pages(uint32_t va, uint32_t phys, const Backing& b) {
  if (eager_unmap || va < kKernelDynBase || va != run_va + kPage || phys != run_phys + kPage) return 1;
  // The range the page lies in: mapping ahead never crosses into another.
  auto it = kspace_region.upper_bound(va);
  if (it == kspace_region.begin()) return 1;
  --it;
  const uint64_t range_end = uint64_t(it->first) + it->second - kPage;
  if (va >= range_end) return 1;
  uint32_t total = 1;
  while (total < kMapAheadMax) {
    const uint64_t v = uint64_t(va) + uint64_t(total) * kPage;
    if (v >= range_end || uint64_t(total + 1) * kPage > b.extent) break;
    if (lookup(uint32_t(v)) || mmio_kpages[(uint32_t(v) - kKernelBase) / kPage].handler) break;
    ++total;
  }
  return total;
}

bool Kernel::hold(uint32_t va, uint32_t pte) {
  uint32_t& h = held_slot(va);
  if (h) return false;
  h = pte;
  ++held_count;
  // The list drops the pages no longer held (and repeats) once they are
  // most of it, so it stays within twice the pages held.
  if (held_list.size() >= 4 * kHeldUnmapsMax && held_list.size() >= 2 * size_t(held_count)) {
    std::sort(held_list.begin(), held_list.end());
    held_list.erase(std::unique(held_list.begin(), held_list.end()), held_list.end());
    held_list.erase(std::remove_if(held_list.begin(), held_list.end(), [this](uint32_t v) { return !held_slot(v); }),
                    held_list.end());
  }
  held_list.push_back(va);
  poison(va, kPage);
  return true;
}

void Kernel::unhold(uint32_t va) {
  held_slot(va) = 0;
  --held_count;
  unpoison(va, kPage);
}

void Kernel::drop_held(uint32_t va, uint32_t pages) {
  if (!held_count) return;
  if (pages <= held_list.size()) {
    for (uint32_t i = 0; i < pages; ++i)
      if (is_held(va + i * kPage)) unhold(va + i * kPage);
    return;
  }
  for (uint32_t v : held_list)
    if (v - va < uint64_t(pages) * kPage && held_slot(v)) unhold(v);
}

void Kernel::flush_held_unmaps() {
  std::vector<uint32_t> pages;
  pages.reserve(held_count);
  // Pages mapped ahead of a run and not yet asked for stay held.
  size_t kept = 0;
  for (size_t i = 0; i < held_list.size(); ++i) {
    const uint32_t va = held_list[i];
    uint32_t& h = held_slot(va);
    if (!h) continue;
    if (va - ahead_va < ahead_end - ahead_va) {
      held_list[kept++] = va;
      continue;
    }
    h = 0;
    --held_count;
    pages.push_back(va);
  }
  held_list.resize(kept);
  std::sort(pages.begin(), pages.end());
  // One host call per run of neighbouring pages.  A run also spans a short
  // gap of kernel pages that are neither present nor registers (the guard
  // page between two released ranges, say): they have no accessible host
  // mapping, so reserving them again changes nothing, and every host call
  // costs a TLB flush.
  auto inaccessible = [this](uint32_t va) {
    if (va < kKernelBase || lookup(va) || mmio_kpages[(va - kKernelBase) / kPage].handler) return false;
    if (is_held(va)) return false;  // mapped ahead, still held
    const DeviceWindow* w = windows.empty() ? nullptr : window_at(va);
    return !w || !(w->page[(va - w->va) / kPage] & kWindowShown);
  };
  auto gap_bridges = [&](uint32_t from, uint32_t to) {
    if (to - from > kFlushGapMax * kPage) return false;
    for (uint32_t v = from; v != to; v += kPage)
      if (!inaccessible(v)) return false;
    return true;
  };
  for (size_t i = 0; i < pages.size();) {
    size_t j = i + 1;
    while (j < pages.size() &&
           (pages[j] == pages[j - 1] + kPage || gap_bridges(pages[j - 1] + kPage, pages[j])))
      ++j;
    const uint32_t bytes = pages[j - 1] + kPage - pages[i];
    host_reserve(pages[i], bytes, false);
    for (size_t k = i; k < j; ++k) unpoison(pages[k], kPage);
    i = j;
  }
}

uint32_t Kernel::lookup(uint32_t va) {
  uint32_t* pte = pte_slot(va, false);
  return pte && (*pte & orv::os::kPagePresent) ? *pte : 0;
}

uint32_t Kernel::region_alloc(std::map<uint32_t, uint32_t>& free, uint32_t& cursor, uint32_t lo,
                              uint32_t hi, uint32_t bytes) {
  // Next fit: addresses move on until they wrap, so a stale pointer into a
  // freed range usually meets nothing instead of a new owner.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = free.begin(); it != free.end(); ++it) {
      uint32_t s = it->first, n = it->second;
      uint32_t start = s < cursor && pass == 0 ? cursor : s;
      if (start < s || start >= s + n || s + n - start < bytes) continue;
      free.erase(it);
      if (start > s) free[s] = start - s;
      if (start + bytes < s + n) free[start + bytes] = s + n - (start + bytes);
      cursor = start + bytes >= hi ? lo : start + bytes;
      return start;
    }
    cursor = lo;
  }
  return 0;
}

void Kernel::region_free(std::map<uint32_t, uint32_t>& free, uint32_t start, uint32_t bytes) {
  auto next = free.lower_bound(start);
  if (next != free.end() && start + bytes == next->first) {
    bytes += next->second;
    next = free.erase(next);
  }
  if (next != free.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      prev->second += bytes;
      return;
    }
  }
  free[start] = bytes;
}

// Kernel ranges whose sanitizer shadow may hold poison: a bit per 1 MB of
// the kernel range, set once any part of it was handed out in this process
// (by any machine).  Clearing the shadow of a fresh range costs a host page
// fault per 32 KB even where it is zero already, which for the large ranges
// (heap arena, page-record window) is most of what starting a machine costs.
namespace {
constexpr uint32_t kShadowChunk = 1u << 20;
uint32_t g_shadow_dirty[(kKernelSpan / kShadowChunk + 31) / 32];
}  // namespace

// Clears the shadow of [va, va + bytes) (whole pages) where it holds poison.
// A page of shadow the host has not entered reads zero; writing it would
// fault it in, and a range's later users touch only a part of it (the
// heap arena's 8 MB of shadow, the page-record windows'), so such pages are
// left alone, as are entered pages that hold no poison: only what an
// earlier machine poisoned is written.  A host with swap may have put a
// page of poison out, which reads as not entered: there every page is
// asked.  Clearing every dirty megabyte whole
// wrote about 20 MB of shadow per machine, and the second machine of a
// process faulted in some 4,700 shadow pages it never used.
void clear_poisoned_shadow(uint32_t va, uint32_t bytes) {
#ifdef ORV_ASAN
  static size_t scale = 0, offset = 0;
  static bool swap = false;
  static const size_t page = [] {
    __asan_get_shadow_mapping(&scale, &offset);
    // /proc/swaps: a heading line, then one line per swap area.
    if (FILE* f = fopen("/proc/swaps", "r")) {
      int lines = 0;
      for (int c; (c = fgetc(f)) != EOF;) lines += c == '\n';
      swap = lines > 1;
      fclose(f);
    } else {
      swap = true;
    }
    return size_t(sysconf(_SC_PAGESIZE));
  }();
  const size_t span = page << scale;   // kernel bytes whose shadow is one page
  unsigned char in[256];
  for (uint32_t at = va; at - va < bytes;) {
    const uint32_t first = uint32_t(at / span * span);
    const size_t pages = std::min<size_t>(sizeof in, (uint64_t(va) + bytes - first + span - 1) / span);
    void* shadow = reinterpret_cast<void*>((uintptr_t(first) >> scale) + offset);
    const bool known = !swap && mincore(shadow, pages * page, in) == 0;
    for (size_t i = 0; i < pages && at - va < bytes; ++i) {
      const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(first) + (i + 1) * span, uint64_t(va) + bytes));
      if ((!known || (in[i] & 1)) && __asan_region_is_poisoned(ptr32<void>(at), end - at)) unpoison(at, end - at);
      at = end;
    }
  }
#else
  (void)va;
  (void)bytes;
#endif
}

namespace {
void unpoison_fresh_range(uint32_t va, uint32_t bytes) {
  for (uint32_t at = va; at - va < bytes;) {
    const uint32_t chunk = (at - kKernelBase) / kShadowChunk;
    const uint32_t chunk_end = kKernelBase + (chunk + 1) * kShadowChunk;
    const uint32_t n = std::min<uint64_t>(chunk_end - at, uint64_t(va) + bytes - at);
    uint32_t& word = g_shadow_dirty[chunk / 32];
    if (word & (1u << (chunk % 32))) clear_poisoned_shadow(at, n);
    word |= 1u << (chunk % 32);
    at += n;
  }
}
}  // namespace

uint32_t Kernel::kspace_alloc(uint32_t bytes) {
  uint64_t pages = (uint64_t(bytes) + kPage - 1) / kPage;
  if (pages == 0 || pages > kKernelSpan / kPage) return 0;
  uint32_t region = uint32_t(pages + 1) * kPage;  // a guard page below every range
  uint32_t s = region_alloc(kspace_free, kspace_cursor, kKernelDynBase, kKernelEnd, region + kspace_spread);
  if (!s) return 0;
  s += kspace_spread;
  kspace_region[s + kPage] = region;
  unpoison_fresh_range(s + kPage, region - kPage);
  return s + kPage;
}

bool Kernel::kspace_release(uint32_t start) {
  auto it = kspace_region.find(start);
  if (it == kspace_region.end()) return false;
  uint32_t region = it->second;
  kspace_region.erase(it);
  uint32_t end = start + region - kPage;
  if (DeviceWindow* w = windows.empty() ? nullptr : window_at(start)) {
    // Back to the window: the pages keep their host mappings.
    for (uint32_t v = start; v < end; v += kPage) unmap_window_page(*w, v, true);
    return true;
  }
  if (eager_unmap) {
    for (uint32_t v = start; v < end; v += kPage) {
      if (uint32_t* pte = pte_slot(v, false)) *pte = 0;
      MmioPage& m = mmio_kpages[(v - kKernelBase) / kPage];
      if (m.handler) m = MmioPage{};
    }
    if (held_count) drop_held(start, (region - kPage) / kPage);
    host_reserve(start, region - kPage, false);
  } else {
    // The range's host mappings go as unmapped pages do: a page still
    // mapped is held back (and poisoned in host-asan); one held already
    // stays held; the others (never mapped, or registers) are inaccessible
    // on the host already.
    for (uint32_t v = start; v < end; v += kPage) {
      MmioPage& m = mmio_kpages[(v - kKernelBase) / kPage];
      const bool registers = m.handler != nullptr;
      if (registers) m = MmioPage{};
      uint32_t* pte = pte_slot(v, false);
      const uint32_t old = pte ? *pte : 0;
      if (pte) *pte = 0;
      if (!registers && (old & orv::os::kPagePresent)) hold(v, old);
    }
    if (held_count >= kHeldUnmapsMax) flush_held_unmaps();
  }
  region_free(kspace_free, start - kPage - kspace_spread, region + kspace_spread);
  free_empty_kernel_tables(start, end);
  return true;
}

// Ranges are handed out next-fit, so the addresses move on through the
// whole kernel range before they wrap round: a page table kept once nothing
// in it is mapped would be a page gone until then (one a program or more,
// as each program's stacks, files and buffers take fresh ranges).  The
// tables of [start, end) whose every entry is clear go back to the free
// pages; a later mapping there makes a new one.
void Kernel::free_empty_kernel_tables(uint32_t start, uint32_t end) {
  uint32_t* dir = reinterpret_cast<uint32_t*>(ram_host + kernel_pd);
  for (uint32_t i = (start - kPage) >> 22; i <= (end - 1) >> 22; ++i) {
    uint32_t& pde = dir[i];
    if (!(pde & orv::os::kPagePresent) || (i << 22) < kKernelDynBase) continue;
    const uint32_t* table = reinterpret_cast<const uint32_t*>(ram_host + (pde & ~0xFFFu));
    bool empty = true;
    for (uint32_t j = 0; j < 1024 && empty; ++j) empty = table[j] == 0;
    if (!empty) continue;
    frame_free(pde & ~0xFFFu);
    --table_frames;
    pde = 0;
  }
}

bool Kernel::mapped_valid(uint32_t va) const {
  if (va >= kKernelDynBase && va < kKernelEnd) {
    auto it = kspace_region.upper_bound(va);
    if (it == kspace_region.begin()) return false;
    --it;
    return va < it->first + it->second - kPage;
  }
  return false;
}

// ---- Device-memory windows ---------------------------------------------------

Kernel::DeviceWindow* Kernel::window_at(uint32_t va) {
  for (DeviceWindow& w : windows)
    if (w.va && va - w.va < uint64_t(w.page.size()) * kPage) return &w;
  return nullptr;
}

// The window of the file behind b, made on first use while the budget
// lasts; nullptr when the file has none.
Kernel::DeviceWindow* Kernel::window_for(const Backing& b) {
  for (DeviceWindow& w : windows)
    if (w.fd == b.fd) return w.va ? &w : nullptr;
  DeviceWindow w;
  w.fd = b.fd;
  const uint64_t bytes = (b.offset + b.extent + kPage - 1) & ~uint64_t(kPage - 1);
  // The window with a guard page on either side, so no ordinary range
  // borders a live window page.
  if (bytes <= kWindowBudget - window_bytes) {
    const uint32_t region = uint32_t(bytes) + 2 * kPage;
    if (uint32_t s = region_alloc(kspace_free, kspace_cursor, kKernelDynBase, kKernelEnd, region)) {
      w.va = s + kPage;
      w.page.assign(size_t(bytes / kPage), 0);
      window_bytes += region;
      unpoison_fresh_range(s, region);
    }
  }
  windows.push_back(std::move(w));
  return windows.back().va ? &windows.back() : nullptr;
}

uint32_t Kernel::map_io(uint32_t phys, uint32_t pages, uint32_t flags) {
  const Backing b = resolve(phys);
  DeviceWindow* w = nullptr;
  if (b.kind == Backing::Memory && (flags & orv::os::kPageWritable) && b.extent >= uint64_t(pages) * kPage)
    w = window_for(b);
  if (w) {
    // The pages and both neighbours must not be live: every live range keeps
    // a page below it (and so above the one before) that nothing maps.
    const uint32_t first = uint32_t(b.offset / kPage), n = uint32_t(w->page.size());
    bool free = true;
    for (uint32_t i = first ? first - 1 : 0; free && i <= first + pages && i < n; ++i)
      free = !(w->page[i] & kWindowLive);
    if (free) {
      const uint32_t va = w->va + first * kPage;
      kspace_region[va] = (pages + 1) * kPage;
      for (uint32_t i = 0; i < pages; ++i) w->page[first + i] |= kWindowLive;
      // One host call per run of pages the window does not show yet.
      for (uint32_t i = 0; i < pages;) {
        if (w->page[first + i] & kWindowShown) {
          ++i;
          continue;
        }
        uint32_t j = i + 1;
        while (j < pages && j - i < kPopulateMaxPages && !(w->page[first + j] & kWindowShown)) ++j;
        host_map(va + i * kPage, (j - i) * kPage, PROT_READ | PROT_WRITE, w->fd, b.offset + uint64_t(i) * kPage, true);
        for (uint32_t k = i; k < j; ++k) w->page[first + k] |= kWindowShown;
        i = j;
      }
      unpoison(va, pages * kPage);
      const uint32_t entry = flags | orv::os::kPagePresent;
      for (uint32_t i = 0; i < pages; ++i) *pte_slot(va + i * kPage, true) = ((phys + i * kPage) & ~0xFFFu) | (entry & 0xFFFu);
      return va;
    }
  }
  const uint32_t va = kspace_alloc(pages * kPage);
  if (va) map_range(va, phys, pages, flags | orv::os::kPagePresent);
  return va;
}

// A driver's MapPage inside a window range: its own page of the file,
// writable, needs no host call once shown; anything else replaces the host
// mapping, and the page is then no longer shown.
void Kernel::map_window_page(DeviceWindow& w, uint32_t va, uint32_t phys, const Backing& b, uint32_t flags,
                             uint32_t pd) {
  uint8_t& st = w.page[(va - w.va) / kPage];
  const uint64_t own = uint64_t(va - w.va);
  MmioPage& m = mmio_kpages[(va - kKernelBase) / kPage];
  if (m.handler) m = MmioPage{};
  const bool present = flags & orv::os::kPagePresent;
  if (present && b.kind == Backing::Memory && b.fd == w.fd && b.offset == own && (flags & orv::os::kPageWritable)) {
    if (!(st & kWindowShown)) {
      host_map(va, kPage, PROT_READ | PROT_WRITE, w.fd, own, true);
      st |= kWindowShown;
    }
  } else if (present && (b.kind == Backing::Ram || b.kind == Backing::Memory)) {
    const int prot = (flags & orv::os::kPageWritable) ? PROT_READ | PROT_WRITE : PROT_READ;
    host_map(va, kPage, prot, b.fd, b.offset, true);
    st &= uint8_t(~kWindowShown);
  } else {
    host_reserve(va, kPage, false);
    st &= uint8_t(~kWindowShown);
    if (present) {
      m.handler = b.kind == Backing::Registers ? b.regs : &g_open_bus;
      m.offset = b.reg_offset;
    }
  }
  unpoison(va, kPage);
  *pte_slot(va, true, pd) = (phys & ~0xFFFu) | (flags & 0xFFFu);
}

// Unmaps a window page (release: its range goes back to the window).  A page
// that shows its own file page keeps that host mapping, poisoned in
// host-asan; any other host mapping is taken away.
void Kernel::unmap_window_page(DeviceWindow& w, uint32_t va, bool release) {
  uint8_t& st = w.page[(va - w.va) / kPage];
  if (uint32_t* pte = pte_slot(va, false)) *pte = 0;
  MmioPage& m = mmio_kpages[(va - kKernelBase) / kPage];
  const bool registers = m.handler != nullptr;
  if (registers) m = MmioPage{};
  if (release) st &= uint8_t(~kWindowLive);
  if (st & kWindowShown) {
    if (eager_unmap) {
      host_reserve(va, kPage, false);
      st &= uint8_t(~kWindowShown);
    }
  } else if (!registers) {
    host_reserve(va, kPage, false);  // another frame's mapping, or none
  }
  poison(va, kPage);
}

uint32_t Kernel::new_page_directory() {
  uint32_t pd = table_frame_alloc();
  if (pd) ++table_frames;
  return pd;
}

void Kernel::free_page_directory(uint32_t pd) {
  uint32_t* dir = reinterpret_cast<uint32_t*>(ram_host + pd);
  for (uint32_t i = 0; i < (kKernelBase >> 22); ++i)
    if (dir[i] & orv::os::kPagePresent) {
      frame_free(dir[i] & ~0xFFFu);
      --table_frames;
    }
  frame_free(pd);
  --table_frames;
}

UserBlock* Kernel::user_block_at(uint32_t va) {
  auto it = user_blocks.upper_bound(va);
  if (it == user_blocks.begin()) return nullptr;
  --it;
  UserBlock& b = it->second;
  return va < b.start + b.pages * kPage ? &b : nullptr;
}

uint32_t Kernel::user_alloc(Process* p, uint32_t bytes) {
  uint64_t pages = (uint64_t(bytes) + kPage - 1) / kPage;
  if (pages == 0 || pages >= (user_end - user_base) / kPage) return 0;
  uint32_t region = uint32_t(pages + 1) * kPage;
  uint32_t s = region_alloc(uspace_free, uspace_cursor, uint32_t(user_base), uint32_t(user_end), region);
  if (!s) return 0;
  uint32_t start = s + kPage;
  UserBlock b;
  b.start = start;
  b.pages = uint32_t(pages);
  b.process = p;
  for (uint32_t i = 0; i < pages; ++i) {
    uint32_t f = frame_alloc_zeroed();
    if (!f) {
      for (uint32_t o : b.owned) frame_free(o);
      region_free(uspace_free, s, region);
      return 0;
    }
    b.owned.push_back(f);
  }
  // Runs of consecutive frames (the allocator hands them out in order, so
  // mostly the whole block) are entered with one host mapping each, as
  // mapping them page by page would leave them; a run stays short enough to
  // be entered populated.
  for (uint32_t i = 0; i < pages;) {
    uint32_t n = 1;
    while (i + n < pages && n < kPopulateMaxPages && b.owned[i + n] == b.owned[i] + n * kPage) ++n;
    map_range(start + i * kPage, b.owned[i], n, 7, p->pd);
    i += n;
  }
  unpoison(start, uint32_t(pages) * kPage);
  user_blocks[start] = std::move(b);
  p->blocks.insert(start);
  return start;
}

void Kernel::unmap_user_pages(Process* p, uint32_t va, uint32_t pages) {
  va &= ~0xFFFu;
  if (uahead_end) settle_user_ahead();
  urun_va = 0;
  for (uint32_t i = 0; i < pages; ++i) {
    if (uint32_t* pte = pte_slot(va + i * kPage, false, p->pd)) *pte = 0;
    mmio_upages.erase(va + i * kPage);
  }
  host_reserve(va, pages * kPage, false);
}

// Releases a block's frames, page-table entries and address range, all but
// the host reservation of its pages, which the caller makes.
void Kernel::release_user_block(std::map<uint32_t, UserBlock>::iterator it) {
  UserBlock& b = it->second;
  const uint32_t start = b.start;
  for (uint32_t i = 0; i < b.pages; ++i) {
    uint32_t v = start + i * kPage;
    if (b.owned[i]) frame_free(b.owned[i]);
    if (uint32_t* pte = pte_slot(v, false, b.process->pd)) *pte = 0;
    mmio_upages.erase(v);
  }
  region_free(uspace_free, start - kPage, (b.pages + 1) * kPage);
  b.process->blocks.erase(start);
  user_blocks.erase(it);
}

bool Kernel::user_free(Process* p, uint32_t start) {
  auto it = user_blocks.find(start);
  if (it == user_blocks.end() || it->second.process != p) return false;
  if (uahead_end) settle_user_ahead();
  urun_va = 0;
  const uint32_t bytes = it->second.pages * kPage;
  release_user_block(it);
  host_reserve(start, bytes, false);
  return true;
}

// A program's end: every block goes, and the host reservations of blocks
// that follow each other (the guard page before a block is reserved
// already) are made in one call per run instead of one per block.
void Kernel::user_free_all(Process* p) {
  if (uahead_end) settle_user_ahead();
  urun_va = 0;
  uint32_t run_start = 0, run_end = 0;
  while (!p->blocks.empty()) {
    auto it = user_blocks.find(*p->blocks.begin());
    if (it == user_blocks.end() || it->second.process != p) {
      p->blocks.erase(p->blocks.begin());
      continue;
    }
    const uint32_t start = it->second.start, end = start + it->second.pages * kPage;
    release_user_block(it);
    if (run_end && start - kPage == run_end) {
      run_end = end;
      continue;
    }
    if (run_end) host_reserve(run_start, run_end - run_start, false);
    run_start = start;
    run_end = end;
  }
  if (run_end) host_reserve(run_start, run_end - run_start, false);
}

}  // namespace sim
