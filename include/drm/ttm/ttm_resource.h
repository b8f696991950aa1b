// Where a buffer may live and where it lives now: memory types, caching
// modes, places and placements, resources (a buffer's range in one memory
// type), the memory-type managers with their operation table, and the
// options every buffer operation is passed.
#pragma once

#include "include/drm/drm_mm.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/list.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"

// A move needs an intermediate location first (the driver filled the hop place).
#ifndef EMULTIHOP
#define EMULTIHOP 72
#endif

namespace orv {

struct dma_resv;
struct drm_printer;
struct ttm_buffer_object;
struct ttm_device;

// Memory types: 0 system pages, 1 GPU-mapped system pages, 2 VRAM, 3..7 the
// driver's own.
inline constexpr u32 TTM_NUM_MEM_TYPES = 8;
inline constexpr u32 TTM_MAX_BO_PRIORITY = 4;
inline constexpr u32 TTM_PL_SYSTEM = 0;
inline constexpr u32 TTM_PL_TT = 1;
inline constexpr u32 TTM_PL_VRAM = 2;
inline constexpr u32 TTM_PL_PRIV = 3;

enum ttm_caching : u32 { ttm_uncached = 0, ttm_write_combined = 1, ttm_cached = 2 };
inline constexpr u32 TTM_NUM_CACHING_TYPES = 3;

// Place flags.
inline constexpr u32 TTM_PL_FLAG_CONTIGUOUS = 1u << 0;  // one run
inline constexpr u32 TTM_PL_FLAG_TOPDOWN = 1u << 1;     // from the high end
inline constexpr u32 TTM_PL_FLAG_TEMPORARY = 1u << 2;   // bounce location of a multi-hop move

struct ttm_place {
  u32 fpfn;  // first allowed page
  u32 lpfn;  // the range ends at or below this page; 0: no bound
  u32 mem_type;
  u32 flags;
};

struct ttm_placement {
  u32 num_placement;
  const ttm_place* placement;  // tried in order without eviction
  u32 num_busy_placement;
  const ttm_place* busy_placement;  // tried in order with eviction
};

struct ttm_bus_placement {
  void* addr;       // kernel address when the range is mapped for good, else none
  u32 offset;       // bus address of the range for CPU access
  bool is_iomem;    // device memory rather than pages
  ttm_caching caching;  // of CPU mappings of device memory
};

struct ttm_resource {
  u32 start;      // first page; 0 where the manager keeps no offsets
  u32 num_pages;  // buffer size in pages, rounded up
  u32 mem_type;
  u32 placement;  // flags of the place it was allocated for
  ttm_bus_placement bus;
};

struct ttm_operation_ctx {
  bool interruptible;
  bool no_wait_gpu;        // never wait for GPU fences: -16 instead
  bool gfp_retry_mayfail;  // page allocations may fail rather than retry hard
  bool allow_res_evict;    // buffers sharing `resv` may be evicted
  bool force_alloc;        // set by evict-all
  dma_resv* resv;          // the reservation object the caller holds
  u64 bytes_moved;
};

struct ttm_resource_manager;

struct ttm_resource_manager_func {
  // 0, -28 when the space is full (the caller evicts), another error.  May
  // sleep; the buffer is reserved.
  int (*alloc)(ttm_resource_manager* man, ttm_buffer_object* bo, const ttm_place* place, ttm_resource** res);
  // Gives the range back and frees the record.  Must not sleep.
  void (*free)(ttm_resource_manager* man, ttm_resource* res);
  // Optional: prints the manager's state.
  void (*debug)(ttm_resource_manager* man, drm_printer* printer);
};

struct ttm_resource_manager {
  bool use_type;  // in service
  bool use_tt;    // buffers of this type are backed by page arrays
  u64 size;       // pages
  const ttm_resource_manager_func* func;
  list_head lru[TTM_MAX_BO_PRIORITY];  // under the device's LRU lock
  dma_fence* move;                     // last pipelined eviction out of this type
  spinlock_t move_lock;                // guards `move`
};

// The range manager: a range allocator over pages 0 .. size.
struct ttm_range_manager {
  ttm_resource_manager manager;
  drm_mm mm;
  spinlock_t lock;
};
struct ttm_range_mgr_node {
  ttm_resource base;
  // The allocator's nodes start a cache line of their own: the record is a
  // kmalloc object of its power-of-two class, so aligned to at least 64
  // bytes, and each group of a node's fields that one tree walk reads then
  // lies in one line instead of straddling two.
  alignas(64) drm_mm_node mm_nodes[1];
};
// Allocated once per placed resource: it stays in the 256-byte size class.
static_assert(sizeof(ttm_range_mgr_node) <= 256, "the range manager's node outgrew its size class");
inline ttm_range_mgr_node* to_ttm_range_mgr_node(ttm_resource* res) {
  return container_of(res, ttm_range_mgr_node, base);
}

void ttm_resource_init(ttm_buffer_object* bo, const ttm_place* place, ttm_resource* res);
void ttm_resource_fini(ttm_resource_manager* man, ttm_resource* res);
[[nodiscard]] int ttm_resource_alloc(ttm_buffer_object* bo, const ttm_place* place, ttm_resource** res);
void ttm_resource_free(ttm_buffer_object* bo, ttm_resource** res);

void ttm_resource_manager_init(ttm_resource_manager* man, u32 p_size);
// Puts a manager in or out of service; warns for each LRU list not empty.
void ttm_resource_manager_set_used(ttm_resource_manager* man, bool used);
inline bool ttm_resource_manager_used(const ttm_resource_manager* man) { return man->use_type; }
[[nodiscard]] int ttm_resource_manager_evict_all(ttm_device* bdev, ttm_resource_manager* man);
void ttm_resource_manager_debug(ttm_resource_manager* man, drm_printer* p);

void ttm_sys_man_init(ttm_device* bdev);
[[nodiscard]] int ttm_range_man_init(ttm_device* bdev, u32 type, bool use_tt, unsigned long p_size);
[[nodiscard]] int ttm_range_man_fini(ttm_device* bdev, u32 type);

}  // namespace orv
