// A test driver of the buffer manager on a simulated machine: system, GTT
// and VRAM managers, VRAM behind a PCI memory BAR, and a copy engine of the
// machine model that copies pages at a later virtual time and raises an
// interrupt, whose handler signals the copy's fence.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "include/drm/drm_gem.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/fs.h"
#include "include/kernel/init.h"
#include "include/kernel/interrupt.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "runtime/os/orvaleos.h"
#include "sim/gpu/pci_function.h"
#include "sim/machine.h"
#include "tests/support/call_ref.h"
#include "tests/support/test_machine.h"

namespace ttmtest {

using namespace orv;

inline constexpr uint32_t kPg = 4096;

// What the test driver does; tests change it before the call they look at.
struct DriverState {
  sim::Machine* machine = nullptr;
  std::shared_ptr<sim::PciFunction> gpu;
  uint32_t vram_phys = 0;
  uint32_t irq_line = 0;
  ttm_device bdev = {};
  drm_vma_offset_manager vma = {};
  address_space mapping = {};
  drm_device ddev = {};
  ttm_caching tt_caching = ttm_cached;  // of new page arrays
  bool cpu_copy = false;                // VRAM <-> GTT by CPU copy instead of the copy engine
  bool pipeline = true;                 // evictions out of VRAM are pipelined
  uint64_t copy_delay_ns = 5'000'000;   // the copy engine's time per job
  // Eviction targets: VRAM -> GTT, GTT -> system.
  ttm_place vram_evict_to = {0, 0, TTM_PL_TT, 0};
  ttm_place tt_evict_to = {0, 0, TTM_PL_SYSTEM, 0};
  bool evict_to_nothing = false;  // empty eviction placement: drop the store
  // Counters.
  int moves = 0, evictions = 0, copies = 0, delete_notifies = 0, lru_notifies = 0, destroyed = 0;
  std::vector<std::pair<uint32_t, uint32_t>> moves_seen;  // (from, to) memory types
  // The copy engine.
  u64 fence_context = 0;
  u64 next_seqno = 0;
  std::atomic<uint64_t> completed{0};
  std::vector<dma_fence*> pending;
};

inline DriverState* drv = nullptr;
inline spinlock_t fence_lock;

inline const char* fence_driver_name(dma_fence*) { return "ttmtest"; }
inline const char* fence_timeline_name(dma_fence*) { return "copy"; }
inline const dma_fence_ops copy_fence_ops = {
    .use_64bit_seqno = true, .get_driver_name = fence_driver_name, .get_timeline_name = fence_timeline_name};

// The copy engine's interrupt: signals every fence the engine has passed.
inline irqreturn_t copy_irq(int, void*) {
  const uint64_t done = drv->completed.load();
  std::vector<dma_fence*> still;
  for (dma_fence* f : drv->pending) {
    if (f->seqno <= done) {
      dma_fence_signal(f);
      dma_fence_put(f);
    } else {
      still.push_back(f);
    }
  }
  drv->pending.swap(still);
  return IRQ_HANDLED;
}

// Physical address of page i of a resource.
inline uint32_t page_phys(ttm_buffer_object* bo, ttm_resource* res, uint32_t i) {
  if (res->mem_type == TTM_PL_VRAM) return drv->vram_phys + (res->start + i) * kPg;
  return static_cast<uint32_t>(page_to_phys(bo->ttm->pages[i]));
}

// Queues a copy job on the engine; the fence signals when it is done.
inline dma_fence* submit_copy(std::vector<std::pair<uint32_t, uint32_t>> pages) {
  auto* f = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
  dma_fence_init(f, &copy_fence_ops, &fence_lock, drv->fence_context, ++drv->next_seqno);
  drv->pending.push_back(dma_fence_get(f));
  const uint64_t seq = f->seqno;
  sim::Machine* m = drv->machine;
  ++drv->copies;
  m->at_time(m->now_ns() + drv->copy_delay_ns, [m, pages = std::move(pages), seq] {
    for (auto [dst, src] : pages) memcpy(m->phys(dst, kPg), m->phys(src, kPg), kPg);
    drv->completed = seq;
    m->raise_irq(drv->irq_line);
  });
  return f;
}

// ---- The driver hooks ------------------------------------------------------------

inline ttm_tt* tt_create(ttm_buffer_object* bo, u32 page_flags) { return ttm_tt_alloc_plain(bo, page_flags, drv->tt_caching); }

inline void tt_destroy(ttm_device* bdev, ttm_tt* tt) { ttm_tt_free_plain(bdev, tt); }

inline void evict_flags(ttm_buffer_object* bo, ttm_placement* placement) {
  static ttm_place place;
  if (drv->evict_to_nothing) {
    *placement = {};
    return;
  }
  place = bo->resource->mem_type == TTM_PL_VRAM ? drv->vram_evict_to : drv->tt_evict_to;
  *placement = {1, &place, 1, &place};
}

inline int io_mem_reserve(ttm_device*, ttm_resource* mem) {
  if (mem->mem_type != TTM_PL_VRAM) return 0;
  mem->bus.offset = drv->vram_phys + mem->start * kPg;
  mem->bus.is_iomem = true;
  mem->bus.caching = ttm_write_combined;
  return 0;
}

inline int move(ttm_buffer_object* bo, bool evict, ttm_operation_ctx* ctx, ttm_resource* new_mem, ttm_place* hop) {
  ttm_resource* old = bo->resource;
  const uint32_t from = old->mem_type, to = new_mem->mem_type;
  ++drv->moves;
  if (evict) ++drv->evictions;
  drv->moves_seen.push_back({from, to});
  // Between system memory and GTT the pages stay where they are.
  if ((from == TTM_PL_SYSTEM && to == TTM_PL_TT) || (from == TTM_PL_TT && to == TTM_PL_SYSTEM) ||
      (from == TTM_PL_SYSTEM && to == TTM_PL_SYSTEM)) {
    ttm_bo_move_null(bo, new_mem);
    return 0;
  }
  // System memory and VRAM meet through GTT when there are pages to copy.
  if ((from == TTM_PL_SYSTEM && to == TTM_PL_VRAM && bo->ttm && ttm_tt_is_populated(bo->ttm)) ||
      (from == TTM_PL_VRAM && to == TTM_PL_SYSTEM)) {
    *hop = {0, 0, TTM_PL_TT, TTM_PL_FLAG_TEMPORARY};
    return -EMULTIHOP;
  }
  if (drv->cpu_copy || from == TTM_PL_SYSTEM || to == TTM_PL_SYSTEM) {
    // The processor must not touch either side before earlier GPU work
    // (a pipelined eviction out of the new range) is done.
    int ret = ttm_bo_wait_idle(bo, ctx->interruptible, ctx->no_wait_gpu);
    if (ret) return ret;
    return ttm_bo_move_memcpy(bo, ctx, new_mem);
  }
  std::vector<std::pair<uint32_t, uint32_t>> pages;
  for (uint32_t i = 0; i < new_mem->num_pages; ++i) pages.push_back({page_phys(bo, new_mem, i), page_phys(bo, old, i)});
  dma_fence* f = submit_copy(std::move(pages));
  int ret = ttm_bo_move_accel_cleanup(bo, f, evict, evict && drv->pipeline, new_mem);
  dma_fence_put(f);
  return ret;
}

inline void delete_mem_notify(ttm_buffer_object*) { ++drv->delete_notifies; }
inline void lru_notify(ttm_buffer_object*) { ++drv->lru_notifies; }

inline const ttm_device_funcs test_funcs = {
    .ttm_tt_create = tt_create,
    .ttm_tt_populate = nullptr,
    .ttm_tt_unpopulate = nullptr,
    .ttm_tt_destroy = tt_destroy,
    .eviction_valuable = ttm_bo_eviction_valuable,
    .evict_flags = evict_flags,
    .move = move,
    .delete_mem_notify = delete_mem_notify,
    .swap_notify = nullptr,
    .io_mem_reserve = io_mem_reserve,
    .io_mem_free = nullptr,
    .io_mem_pfn = nullptr,
    .access_memory = nullptr,
    .del_from_lru_notify = lru_notify,
    .release_notify = nullptr,
};

// ---- Buffers ------------------------------------------------------------------------

struct test_bo {
  ttm_buffer_object tbo;
  int tag;
};

inline void test_bo_destroy(ttm_buffer_object* bo) {
  ++drv->destroyed;
  drm_gem_object_release(&bo->base);
  kfree(bo);
}

inline ttm_place place_of(uint32_t type, uint32_t flags = 0, uint32_t fpfn = 0, uint32_t lpfn = 0) {
  return {fpfn, lpfn, type, flags};
}

// A buffer validated into `type` (busy placement the same), unreserved.
// Returns nullptr and stores the error when creation fails.
inline ttm_buffer_object* make_bo(uint32_t size, uint32_t type, int* err = nullptr,
                                  ttm_bo_type kind = ttm_bo_type_device, uint32_t priority = 0) {
  auto* b = static_cast<test_bo*>(kzalloc(sizeof(test_bo), GFP_KERNEL));
  drm_gem_private_object_init(&drv->ddev, &b->tbo.base, size);
  b->tbo.priority = priority;
  ttm_place pl = place_of(type);
  ttm_placement placement = {1, &pl, 1, &pl};
  int ret = ttm_bo_init(&drv->bdev, &b->tbo, size, kind, &placement, 0, false, nullptr, nullptr, test_bo_destroy);
  if (err) *err = ret;
  return ret ? nullptr : &b->tbo;
}

// Validates a reserved-or-not buffer into one memory type.
inline int validate_into(ttm_buffer_object* bo, uint32_t type, ttm_operation_ctx* ctx = nullptr) {
  ttm_operation_ctx local = {};
  ttm_place pl = place_of(type);
  ttm_placement placement = {1, &pl, 1, &pl};
  EXPECT_EQ(ttm_bo_reserve(bo, false, false, nullptr), 0);
  int ret = ttm_bo_validate(bo, &placement, ctx ? ctx : &local);
  ttm_bo_unreserve(bo);
  return ret;
}

inline int wait_idle(ttm_buffer_object* bo) {
  EXPECT_EQ(ttm_bo_reserve(bo, false, false, nullptr), 0);
  int ret = ttm_bo_wait_idle(bo, false, false);
  ttm_bo_unreserve(bo);
  return ret;
}

// Writes or checks a pattern through a kernel mapping of the whole buffer.
inline uint8_t pattern_byte(uint32_t seed, uint32_t i) { return static_cast<uint8_t>((i * 131u + seed * 7u) >> 3); }
inline void fill(ttm_buffer_object* bo, uint32_t seed) {
  ASSERT_EQ(ttm_bo_reserve(bo, false, false, nullptr), 0);
  dma_buf_map map = {};
  ASSERT_EQ(ttm_bo_vmap(bo, &map), 0);
  auto* p = os::os_ptr<uint8_t>(map.vaddr);
  for (uint32_t i = 0; i < bo->base.size; ++i) p[i] = pattern_byte(seed, i);
  ttm_bo_vunmap(bo, &map);
  ttm_bo_unreserve(bo);
}
inline bool holds(ttm_buffer_object* bo, uint32_t seed) {
  EXPECT_EQ(ttm_bo_reserve(bo, false, false, nullptr), 0);
  dma_buf_map map = {};
  EXPECT_EQ(ttm_bo_vmap(bo, &map), 0);
  auto* p = os::os_ptr<uint8_t>(map.vaddr);
  bool ok = true;
  for (uint32_t i = 0; i < bo->base.size && ok; ++i) ok = p[i] == pattern_byte(seed, i);
  ttm_bo_vunmap(bo, &map);
  ttm_bo_unreserve(bo);
  return ok;
}

inline uint32_t lru_length(uint32_t type, uint32_t prio = 0) {
  ttm_resource_manager* man = ttm_manager_type(&drv->bdev, type);
  uint32_t n = 0;
  spin_lock(&drv->bdev.lru_lock);
  for (list_head* p = man->lru[prio].next; p != &man->lru[prio]; p = p->next) ++n;
  spin_unlock(&drv->bdev.lru_lock);
  return n;
}

// Pages of a range manager in use.
inline uint64_t range_used(uint32_t type) {
  ttm_resource_manager* man = ttm_manager_type(&drv->bdev, type);
  auto* rman = container_of(man, ttm_range_manager, manager);
  uint64_t used = 0;
  drm_mm_node* n;
  drm_mm_for_each_node(n, &rman->mm) used += n->size;
  return used;
}

// Lets the machine run until the device's delayed-destroy list is empty.
inline void drain_delayed(int max_ticks = 1000) {
  for (int i = 0; i < max_ticks; ++i) {
    spin_lock(&drv->bdev.lru_lock);
    const bool empty = list_empty(&drv->bdev.ddestroy);
    spin_unlock(&drv->bdev.lru_lock);
    if (empty) return;
    schedule_timeout_uninterruptible(1);
  }
}

// ---- The fixture ------------------------------------------------------------------------

struct Config {
  uint32_t memory_mb = 64;
  uint32_t vram_mb = 4;
  uint32_t gtt_mb = 16;
  bool use_dma32 = false;
  bool use_dma_alloc = false;
};

class TtmTest : public ::testing::Test {
 protected:
  Config cfg;
  std::unique_ptr<orvtest::Machine> machine;
  DriverState state;

  int64_t available() const { return int64_t{machine->free_pages()} + machine->page_table_pages(); }

  // Boots the machine, sets the test driver up, runs fn, takes the driver
  // down and checks that every page came back.
  void run(orvtest::CallRef<void()> fn, bool check_pages = true) {
    auto gpu = std::make_shared<sim::PciFunction>(0x1af4, 0x10f0, 0x038000);
    gpu->add_memory_bar(0, uint64_t{cfg.vram_mb} << 20, true, true);
    sim::MachineConfig mc;
    mc.memory_mb = cfg.memory_mb;
    mc.pci.push_back(gpu);
    machine = std::make_unique<orvtest::Machine>(mc);
    state.machine = machine.get();
    state.gpu = gpu;
    state.vram_phys = static_cast<uint32_t>(gpu->bar_address(0));
    state.irq_line = gpu->irq_line();
    drv = &state;
    machine->run_program([&] {
      ASSERT_EQ(runtime_init(nullptr), 0);
      // Back every page record and warm the allocator once, so the count
      // below sees only what the buffer manager holds.
      for (unsigned long pfn = 0; pfn < (static_cast<unsigned long>(cfg.memory_mb) << 8); ++pfn) (void)pfn_to_page(pfn);
      drv->fence_context = dma_fence_context_alloc(1);
      ASSERT_EQ(request_irq(drv->irq_line, copy_irq, 0, "ttmtest", nullptr), 0);
      setup();
      warm_up();
      teardown();
      const int64_t before = available();
      setup();
      fn();
      teardown();
      if (check_pages) EXPECT_EQ(available(), before) << "pages leaked";
    });
  }

  // One life of a buffer in each memory type, so that allocator classes
  // and caches the runtime keeps are in place before the count.
  void warm_up() {
    for (uint32_t type : {TTM_PL_SYSTEM, TTM_PL_TT, TTM_PL_VRAM}) {
      ttm_buffer_object* b = make_bo(64 * 1024, type);
      ASSERT_NE(b, nullptr);
      fill(b, 1);
      if (type == TTM_PL_TT) {
        ttm_operation_ctx ctx = {};
        EXPECT_GT(ttm_device_swapout(&drv->bdev, &ctx, GFP_KERNEL), 0);
        EXPECT_EQ(validate_into(b, TTM_PL_TT), 0);
      }
      EXPECT_TRUE(holds(b, 1));
      ttm_bo_put(b);
    }
    // Every allocator class once: the allocator keeps a page per class.
    for (size_t size = 16; size <= 4096; size *= 2) kfree(kmalloc(size, GFP_KERNEL));
    // The delayed-destroy work's worker, once.
    ttm_device_restart_delayed_work(&drv->bdev, true);
    schedule_timeout_uninterruptible(3);
    drv->moves = drv->evictions = drv->copies = drv->delete_notifies = drv->lru_notifies = drv->destroyed = 0;
    drv->moves_seen.clear();
  }

  void setup() {
    drv->ddev.vma_offset_manager = &drv->vma;
    drm_vma_offset_manager_init(&drv->vma, DRM_FILE_PAGE_OFFSET_START, DRM_FILE_PAGE_OFFSET_SIZE);
    ASSERT_EQ(ttm_device_init(&drv->bdev, &test_funcs, nullptr, &drv->mapping, &drv->vma, cfg.use_dma_alloc,
                              cfg.use_dma32),
              0);
    ASSERT_EQ(ttm_range_man_init(&drv->bdev, TTM_PL_TT, true, cfg.gtt_mb << 8), 0);
    ASSERT_EQ(ttm_range_man_init(&drv->bdev, TTM_PL_VRAM, false, cfg.vram_mb << 8), 0);
  }

  void teardown() {
    // Let the copy engine finish, then free what waits for it.
    for (int i = 0; i < 1000 && !drv->pending.empty(); ++i) schedule_timeout_uninterruptible(1);
    drain_delayed();
    EXPECT_EQ(ttm_range_man_fini(&drv->bdev, TTM_PL_VRAM), 0);
    EXPECT_EQ(ttm_range_man_fini(&drv->bdev, TTM_PL_TT), 0);
    ttm_device_fini(&drv->bdev);
    drm_vma_offset_manager_destroy(&drv->vma);
  }
};

}  // namespace ttmtest
