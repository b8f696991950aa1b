// The buffer manager on a simulated machine with 256 MB of VRAM: create (in
// VRAM, zero-filled by the processor), validate into GTT (copied by the
// processor) and destroy buffers of 4 KB, 1 MB and 64 MB; then fill the
// whole VRAM with 4 MB buffers and evict it all into GTT.  Reports host
// time per operation and per MB moved: the fixed cost per buffer (records,
// range allocator, LRU) dominates at 4 KB, the page work (pool chunks, page
// tables, the 4 KB copy steps) at 1 MB and above, so the cost per MB should
// stay flat from 1 MB to 64 MB.  Beside each: a host memcpy of one buffer's
// bytes (the peer of a move), the move's ratio to it, the same memcpy into
// memory never touched before and the ratio to that, the create + destroy
// cost per page, and the host work per buffer (pages mapped, host calls that
// take mappings away, host page faults) of create, validate and destroy.
// The last row repeats 1 MB on VRAM and pool pages used before.  For 1 MB
// and up the ratio lines also give the move against a memcpy into memory
// used before but mapped anew for the copy, in runs of 64 pages (what the
// host's page mappings cost on their own) and that peer against the plain
// memcpy (the floor the host sets for any move through per-page mappings),
// and the create + destroy cost per page against the goal of 1 us.  A row
// that meets its pages for the first time also gives the move against the
// same mapped memcpy into pages never touched before (the host allocates
// and clears each as the first-use move makes it do).  Beside those, each
// row's move against the same mapped memcpy over as much memory as the row
// meets (its count of buffers, each from its own source into its own
// pages), which pays the cache misses the moves meet and the one-buffer
// peers do not.  The summary line after the rows gives each move against
// its floor (goal: within 2x: the fresh-page floor for the first-use rows,
// the floor over the row's memory for the row on pages used before), the
// floor in us, and the other floors beside it, from the same run.
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_status.h"
#include "include/drm/drm_gem.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/fs.h"
#include "include/kernel/init.h"
#include "include/kernel/slab.h"
#include "sim/gpu/pci_function.h"
#include "sim/machine.h"
#include "sim/os/kernel.h"

namespace {

using namespace orv;
using clock_type = std::chrono::steady_clock;

constexpr uint32_t kVramMB = 256;
uint32_t vram_phys = 0;
ttm_device bdev;
drm_vma_offset_manager vma;
address_space mapping;
drm_device ddev;

ttm_tt* tt_create(ttm_buffer_object* bo, u32 flags) { return ttm_tt_alloc_plain(bo, flags, ttm_write_combined); }
void tt_destroy(ttm_device* d, ttm_tt* tt) { ttm_tt_free_plain(d, tt); }
void evict_flags(ttm_buffer_object* bo, ttm_placement* placement) {
  static ttm_place tt = {0, 0, TTM_PL_TT, 0}, sys = {0, 0, TTM_PL_SYSTEM, 0};
  ttm_place* p = bo->resource->mem_type == TTM_PL_VRAM ? &tt : &sys;
  *placement = {1, p, 1, p};
}
int io_mem_reserve(ttm_device*, ttm_resource* mem) {
  if (mem->mem_type != TTM_PL_VRAM) return 0;
  mem->bus.offset = vram_phys + mem->start * 4096;
  mem->bus.is_iomem = true;
  mem->bus.caching = ttm_write_combined;
  return 0;
}
int move(ttm_buffer_object* bo, bool, ttm_operation_ctx* ctx, ttm_resource* new_mem, ttm_place*) {
  const u32 from = bo->resource->mem_type, to = new_mem->mem_type;
  if (from != TTM_PL_VRAM && to != TTM_PL_VRAM) {
    ttm_bo_move_null(bo, new_mem);
    return 0;
  }
  return ttm_bo_move_memcpy(bo, ctx, new_mem);
}
const ttm_device_funcs funcs = {
    .ttm_tt_create = tt_create,
    .ttm_tt_destroy = tt_destroy,
    .eviction_valuable = ttm_bo_eviction_valuable,
    .evict_flags = evict_flags,
    .move = move,
    .io_mem_reserve = io_mem_reserve,
};

void destroy(ttm_buffer_object* bo) {
  drm_gem_object_release(&bo->base);
  kfree(bo);
}

ttm_buffer_object* create(uint32_t size, uint32_t type) {
  auto* bo = static_cast<ttm_buffer_object*>(kzalloc(sizeof(ttm_buffer_object), GFP_KERNEL));
  drm_gem_private_object_init(&ddev, &bo->base, size);
  ttm_place pl = {0, 0, type, 0};
  ttm_placement placement = {1, &pl, 1, &pl};
  if (ttm_bo_init(&bdev, bo, size, ttm_bo_type_device, &placement, 0, false, nullptr, nullptr, destroy)) return nullptr;
  return bo;
}

int validate(ttm_buffer_object* bo, uint32_t type) {
  ttm_place pl = {0, 0, type, 0};
  ttm_placement placement = {1, &pl, 1, &pl};
  ttm_operation_ctx ctx = {};
  (void)ttm_bo_reserve(bo, false, false, nullptr);
  int ret = ttm_bo_validate(bo, &placement, &ctx);
  ttm_bo_unreserve(bo);
  return ret;
}

double ms_since(clock_type::time_point t0) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// Host work behind an operation: mappings made, ranges taken away and page
// faults taken (a first touch of a freshly mapped page is one).
struct HostWork {
  uint64_t maps, reserves;
  long faults;
  static HostWork now() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return {sim::service().host_map_pages, sim::host_reserve_calls(), ru.ru_minflt + ru.ru_majflt};
  }
  HostWork since() const {
    HostWork n = now();
    return {n.maps - maps, n.reserves - reserves, n.faults - faults};
  }
};

// The peer: a host memcpy of the same bytes between two buffers touched before.
double memcpy_us(uint32_t bytes) {
  std::vector<char> a(bytes, 1), b(bytes, 2);
  double best = 1e30;
  for (int rep = 0; rep < 5; ++rep) {
    auto t0 = clock_type::now();
    memcpy(b.data(), a.data(), bytes);
    asm volatile("" : : "r"(b.data()) : "memory");
    best = std::min(best, ms_since(t0) * 1000);
  }
  return best;
}

// The second peer: the same memcpy into memory the process has not touched
// before, so the host enters a page-table entry for every page, as the
// model does for each short-lived kernel mapping of a frame.  On a host
// where that costs microseconds (a paravirtualised guest, whose page tables
// the hypervisor checks), it bounds how near the first peer any per-page
// mapping can bring a move.
double fresh_memcpy_us(uint32_t bytes) {
  std::vector<char> a(bytes, 1);
  double best = 1e30;
  for (int rep = 0; rep < 5; ++rep) {
    void* b = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (b == MAP_FAILED) return 0;
    auto t0 = clock_type::now();
    memcpy(b, a.data(), bytes);
    asm volatile("" : : "r"(b) : "memory");
    best = std::min(best, ms_since(t0) * 1000);
    munmap(b, bytes);
  }
  return best;
}

// The third peer: the same memcpy into memory used before but shown at
// addresses mapped for the copy, in runs of 64 pages, as the model maps a
// kernel mapping's run of frames on the host.  What a host mapping of a page
// costs bounds how near the first peer any move through short-lived
// mappings of its pages can come on this host.
//
// With fresh_pages, every run maps pages of a new shared-memory file, never
// touched before: the host allocates and clears each page as it maps it, as
// it does for the model's RAM and VRAM the first time a move meets them.
// That is the floor of a first-use move: the floor on pages used before
// leaves out the host's page allocation that such a move cannot avoid.
double remapped_memcpy_us(uint32_t bytes, bool fresh_pages = false) {
  std::vector<char> a(bytes, 1);
  int fd = -1;
  auto new_file = [&] {
    if (fd >= 0) close(fd);
    fd = memfd_create("peer", 0);
    return fd >= 0 && ftruncate(fd, bytes) == 0;
  };
  if (!new_file()) return 0;
  char* at = static_cast<char*>(mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  if (at == MAP_FAILED) return 0;
  constexpr uint32_t kRun = 64 * 4096;
  double best = 1e30;
  for (int rep = 0; rep < 6; ++rep) {
    if (fresh_pages && rep && !new_file()) return 0;
    auto t0 = clock_type::now();
    for (uint32_t off = 0; off < bytes; off += kRun)
      mmap(at + off, std::min(kRun, bytes - off), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, off);
    memcpy(at, a.data(), bytes);
    asm volatile("" : : "r"(at) : "memory");
    mmap(at, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
    // Without fresh_pages the first run touches the file's pages first and is not counted.
    if (rep || fresh_pages) best = std::min(best, ms_since(t0) * 1000);
  }
  munmap(at, bytes);
  close(fd);
  return best;
}

// The floor over the row's own memory: the mapped memcpy of the third peer
// for `count` buffers one after another, each from its own source into its
// own pages of a file of count times the bytes, as a row's moves meet
// `count` buffers of VRAM and `count` sets of pool pages.  The peers above
// copy one buffer again and again, whose bytes and host page records stay
// in the processor's caches; a row's moves each meet memory last touched
// `count` buffers before, and the host pays for every cache miss of the
// copy and of its page mappings.  With fresh_pages the file is new, as for
// the first-use rows; else all of it was written before.
double remapped_memcpy_set_us(uint32_t bytes, uint32_t count, bool fresh_pages) {
  const uint64_t total = uint64_t(bytes) * count;
  char* src = static_cast<char*>(mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (src == MAP_FAILED) return 0;
  memset(src, 1, total);
  char* at = static_cast<char*>(mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  constexpr uint32_t kRun = 64 * 4096;
  double best = 1e30;
  for (int pass = 0; pass < 2 && at != MAP_FAILED; ++pass) {
    const int fd = memfd_create("peer", 0);
    if (fd < 0 || ftruncate(fd, off_t(total)) != 0) break;
    if (!fresh_pages) {
      for (uint64_t off = 0; off < total; off += 4096)
        if (pwrite(fd, src, 1, off_t(off)) != 1) break;
    }
    auto t0 = clock_type::now();
    for (uint32_t b = 0; b < count; ++b) {
      for (uint32_t off = 0; off < bytes; off += kRun)
        mmap(at + off, std::min(kRun, bytes - off), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd,
             off_t(uint64_t(b) * bytes + off));
      memcpy(at, src + uint64_t(b) * bytes, bytes);
      asm volatile("" : : "r"(at) : "memory");
      mmap(at, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
    }
    best = std::min(best, ms_since(t0) * 1000 / count);
    close(fd);
  }
  if (at != MAP_FAILED) munmap(at, bytes);
  munmap(src, total);
  return best < 1e30 ? best : 0;
}

void body() {
  if (runtime_init(nullptr)) return;
  ddev.vma_offset_manager = &vma;
  drm_vma_offset_manager_init(&vma, DRM_FILE_PAGE_OFFSET_START, DRM_FILE_PAGE_OFFSET_SIZE);
  if (ttm_device_init(&bdev, &funcs, nullptr, &mapping, &vma, false, false) ||
      ttm_range_man_init(&bdev, TTM_PL_TT, true, 512u << 8) ||
      ttm_range_man_init(&bdev, TTM_PL_VRAM, false, kVramMB << 8)) {
    printf("set-up failed\n");
    return;
  }
  printf("%-8s %6s %10s %11s %10s %11s %11s %8s %10s %9s %8s  %s\n", "size", "count", "create us", "validate us",
         "destroy us", "ms/MB moved", "memcpy us", "move/cpy", "fresh us", "move/frs", "us/page",
         "host maps/reserves/faults per buffer c|v|d");
  struct Size {
    const char* name;
    uint32_t bytes, count;
  } sizes[] = {{"4 KB", 4096, 2000}, {"1 MB", 1u << 20, 100}, {"64 MB", 64u << 20, 2}, {"1 MB", 1u << 20, 100}};
  // Per row of 1 MB and up: the move against the host floor, and the floor
  // against the plain memcpy, for the summary line.
  struct Floor {
    const char* name;
    int row;
    double move_to_floor, floor_to_memcpy, move_to_fresh;
    bool first_use;
    double move_to_first_floor, first_floor_to_memcpy;  // first use: the floor on fresh pages
    double floor_us;                                    // the floor the row is set against
    double move_to_own;                                 // against the floor over the row's memory
    double own_us;                                      // that floor
  };
  std::vector<Floor> floors;
  int row = 1;
  for (Size& s : sizes) {
    s.count = uint32_t(bench::scaled(int(s.count)));
    std::vector<ttm_buffer_object*> bos(s.count);
    HostWork w0 = HostWork::now();
    auto t0 = clock_type::now();
    for (auto& b : bos) b = create(s.bytes, TTM_PL_VRAM);
    const double c = ms_since(t0);
    const HostWork wc = w0.since();
    w0 = HostWork::now();
    t0 = clock_type::now();
    for (auto* b : bos)
      if (!b || validate(b, TTM_PL_TT)) printf("validate failed\n");
    const double v = ms_since(t0);
    const HostWork wv = w0.since();
    w0 = HostWork::now();
    t0 = clock_type::now();
    for (auto* b : bos)
      if (b) ttm_bo_put(b);
    const double d = ms_since(t0);
    const HostWork wd = w0.since();
    const double mb = double(s.bytes) * s.count / (1 << 20);
    const double peer = memcpy_us(s.bytes);
    const double fresh = fresh_memcpy_us(s.bytes);
    const double move = v * 1000 / s.count;
    auto per = [&](uint64_t x) { return double(x) / s.count; };
    printf("%-8s %6u %10.1f %11.1f %10.1f %11.3f %11.1f %7.1fx %10.1f %8.2fx %8.2f  %.0f/%.0f/%.0f | %.0f/%.0f/%.0f | "
           "%.0f/%.0f/%.0f\n",
           s.name, s.count, c * 1000 / s.count, move, d * 1000 / s.count, (c + v) / (2 * mb), peer, move / peer, fresh,
           move / fresh, (c + d) * 1000 / s.count / (s.bytes / 4096), per(wc.maps), per(wc.reserves), per(wc.faults),
           per(wv.maps), per(wv.reserves), per(wv.faults), per(wd.maps), per(wd.reserves), per(wd.faults));
    if (s.bytes >= (1u << 20)) {
      printf("ratio move of %s, row %d, against memcpy | driver %.0f ns | host %.0f ns | %.2f\n", s.name, row,
             move * 1000, peer * 1000, move / peer);
      printf("ratio move of %s, row %d, against memcpy into fresh memory | driver %.0f ns | host %.0f ns | %.2f\n",
             s.name, row, move * 1000, fresh * 1000, move / fresh);
      const double remapped = remapped_memcpy_us(s.bytes);
      // The rows before the last meet pool pages and VRAM for the first time.
      const bool first_use = &s != &sizes[std::size(sizes) - 1];
      const double first_floor = first_use ? remapped_memcpy_us(s.bytes, true) : 0;
      const double own = remapped_memcpy_set_us(s.bytes, s.count, first_use);
      floors.push_back({s.name, row, move / remapped, remapped / peer, move / fresh, first_use,
                        first_use ? move / first_floor : 0, first_floor / peer, first_use ? first_floor : remapped,
                        move / own, own});
      printf("ratio move of %s, row %d, against memcpy through new host mappings over the row's memory | driver %.0f ns "
             "| host %.0f ns | %.2f\n",
             s.name, row, move * 1000, own * 1000, move / own);
      printf("ratio move of %s, row %d, against memcpy through new host mappings | driver %.0f ns | host %.0f ns | "
             "%.2f\n",
             s.name, row, move * 1000, remapped * 1000, move / remapped);
      // What the host's page mappings alone cost against the memcpy: a move
      // that maps each page it copies cannot come nearer the memcpy than this.
      printf("ratio host floor of %s, row %d: memcpy through new host mappings against memcpy | driver %.0f ns | "
             "host %.0f ns | %.2f\n",
             s.name, row, remapped * 1000, peer * 1000, remapped / peer);
      if (first_use)
        printf("ratio move of %s, row %d, first use, against memcpy through new host mappings of fresh pages | "
               "driver %.0f ns | host %.0f ns | %.2f\n",
               s.name, row, move * 1000, first_floor * 1000, move / first_floor);
      const double per_page = (c + d) * 1e6 / s.count / (s.bytes / 4096);
      printf("ratio create + destroy of %s per page, row %d, against the 1 us goal | driver %.0f ns | host 1000 ns | "
             "%.2f\n",
             s.name, row, per_page, per_page / 1000);
    }
    ++row;
  }
  // The summary: each move beside the floor this host sets for a move
  // through per-page mappings, measured in this run (goal: within 2x).  A
  // first-use row (pool pages and VRAM met for the first time, whose host
  // pages are allocated and cleared on the way) is set against the floor on
  // fresh pages, which pays the same host page allocation.  The row on pages
  // used before (the last) is set against the floor over its own memory: its
  // moves each meet a buffer and pool pages last touched a hundred buffers
  // before, which no copy of them can meet in the caches, while the
  // one-buffer floor copies one buffer that stays there.  The one-buffer
  // floors and the memcpy into fresh memory stay beside them.
  double last = 0, worst = 0;
  printf("summary: move against the host floor (memcpy through new host mappings: of fresh pages on first use, over "
         "the row's memory on pages used before), goal at most 2.00:");
  for (const Floor& f : floors) {
    if (f.first_use) {
      printf(" %s row %d first use %.2f (floor %.0f us, %.2fx memcpy; %.2f of the used-page floor, %.2f of a memcpy "
             "into fresh memory, %.2f of the floor over the row's memory);",
             f.name, f.row, f.move_to_first_floor, f.floor_us, f.first_floor_to_memcpy, f.move_to_floor, f.move_to_fresh,
             f.move_to_own);
      worst = std::max(worst, f.move_to_first_floor);
    } else {
      printf(" %s row %d %.2f (floor over the row's memory %.0f us; %.2f of the one-buffer floor %.0f us, %.2fx "
             "memcpy);",
             f.name, f.row, f.move_to_own, f.own_us, f.move_to_floor, f.floor_us, f.floor_to_memcpy);
      last = f.move_to_own;
      worst = std::max(worst, last);
    }
  }
  printf(" pages used before: %.2f; worst: %.2f%s\n", last, worst, worst <= 2.0 ? "" : " (above the goal)");

  // A full VRAM evicted into GTT.
  const uint32_t n = kVramMB / 4;
  std::vector<ttm_buffer_object*> bos(n);
  for (auto& b : bos) b = create(4u << 20, TTM_PL_VRAM);
  const HostWork w0 = HostWork::now();
  auto t0 = clock_type::now();
  int ret = ttm_resource_manager_evict_all(&bdev, ttm_manager_type(&bdev, TTM_PL_VRAM));
  const double e = ms_since(t0);
  const HostWork we = w0.since();
  printf("evict all: %u buffers of 4 MB (%u MB): %.1f ms, %.1f us per buffer, %.3f ms per MB%s (memcpy of 4 MB %.1f us, "
         "%.1fx); host maps/reserves/faults per buffer %.0f/%.0f/%.0f\n",
         n, kVramMB, e, e * 1000 / n, e / kVramMB, ret ? " (failed)" : "", memcpy_us(4u << 20),
         e * 1000 / n / memcpy_us(4u << 20), double(we.maps) / n, double(we.reserves) / n, double(we.faults) / n);
  for (auto* b : bos)
    if (b) ttm_bo_put(b);
  (void)ttm_range_man_fini(&bdev, TTM_PL_VRAM);
  (void)ttm_range_man_fini(&bdev, TTM_PL_TT);
  ttm_device_fini(&bdev);
}

}  // namespace

int main() {
  auto gpu = std::make_shared<sim::PciFunction>(0x1af4, 0x10f0, 0x038000);
  gpu->add_memory_bar(0, uint64_t{kVramMB} << 20, true, true);
  sim::MachineConfig mc;
  mc.memory_mb = 1024;
  mc.pci.push_back(gpu);
  sim::Machine m(mc);
  vram_phys = static_cast<uint32_t>(gpu->bar_address(0));
  m.run_program(body);
  return 0;
}
