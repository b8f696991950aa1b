// The TTM device: one driver instance of the buffer manager, its driver
// hooks, its memory-type managers, its page pool, the LRU lock and the
// delayed-destroy work; and the process-wide state shared by all devices.
#pragma once

#include "include/drm/ttm/ttm_pool.h"
#include "include/drm/ttm/ttm_resource.h"
#include "include/kernel/mutex.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct address_space;
struct drm_vma_offset_manager;
struct ttm_tt;

// The driver's hooks.  Every one is called with the buffer reserved unless
// it says otherwise; none with the LRU lock held except where noted.
struct ttm_device_funcs {
  // A new, initialised page array for the buffer, or none (-12).  Required.
  ttm_tt* (*ttm_tt_create)(ttm_buffer_object* bo, u32 page_flags);
  // Fills the array; optional (the pool is used).  May sleep.
  int (*ttm_tt_populate)(ttm_device* bdev, ttm_tt* ttm, ttm_operation_ctx* ctx);
  // Optional (the pool is used).  May sleep.
  void (*ttm_tt_unpopulate)(ttm_device* bdev, ttm_tt* ttm);
  // Frees a page array.  Required.
  void (*ttm_tt_destroy)(ttm_device* bdev, ttm_tt* ttm);
  // Whether evicting the buffer can make room for the place.  Required;
  // called with the LRU lock held, must not sleep.
  bool (*eviction_valuable)(ttm_buffer_object* bo, const ttm_place* place);
  // Fills the placement to evict to; empty: the store may be dropped.  Required.
  void (*evict_flags)(ttm_buffer_object* bo, ttm_placement* placement);
  // Moves the buffer; 0, -72 after filling *hop, or an error.  Required.
  int (*move)(ttm_buffer_object* bo, bool evict, ttm_operation_ctx* ctx, ttm_resource* new_mem, ttm_place* hop);
  void (*delete_mem_notify)(ttm_buffer_object* bo);  // before the store is released
  void (*swap_notify)(ttm_buffer_object* bo);        // before a swap-out
  int (*io_mem_reserve)(ttm_device* bdev, ttm_resource* mem);  // fills mem->bus
  void (*io_mem_free)(ttm_device* bdev, ttm_resource* mem);
  unsigned long (*io_mem_pfn)(ttm_buffer_object* bo, unsigned long page_offset);
  // Debugger access to types other than 0 and 1: bytes moved or an error.
  int (*access_memory)(ttm_buffer_object* bo, unsigned long offset, void* buf, int len, int write);
  // After each change of the buffer's LRU position; LRU lock held, must not sleep.
  void (*del_from_lru_notify)(ttm_buffer_object* bo);
  // The last reference of a live buffer went, before its map offset goes.
  void (*release_notify)(ttm_buffer_object* bo);
};

struct ttm_device {
  list_head device_list;  // in ttm_glob.device_list, under ttm_global_mutex
  const ttm_device_funcs* funcs;
  ttm_resource_manager sysman;
  ttm_resource_manager* man_drv[TTM_NUM_MEM_TYPES];
  drm_vma_offset_manager* vma_manager;
  ttm_pool pool;
  spinlock_t lru_lock;  // LRU lists, ddestroy and every buffer's list links
  list_head ddestroy;
  address_space* dev_mapping;
  delayed_work wq;  // the delayed-destroy pass
};

// Process-wide state, under ttm_global_mutex.
struct ttm_global {
  page* dummy_read_page;  // zeroed, 32-bit DMA zone
  list_head device_list;  // in swap-rotation order
  u32 bo_count;           // live buffer objects (interrupts masked)
};
extern ttm_global ttm_glob;
extern mutex ttm_global_mutex;
extern u32 ttm_glob_use_count;

inline ttm_resource_manager* ttm_manager_type(ttm_device* bdev, u32 mem_type) {
  return mem_type < TTM_NUM_MEM_TYPES ? bdev->man_drv[mem_type] : nullptr;
}
inline void ttm_set_driver_manager(ttm_device* bdev, u32 type, ttm_resource_manager* manager) {
  bdev->man_drv[type] = manager;
}

[[nodiscard]] int ttm_device_init(ttm_device* bdev, const ttm_device_funcs* funcs, device* dev,
                                  address_space* mapping, drm_vma_offset_manager* vma_manager,
                                  bool use_dma_alloc, bool use_dma32);
void ttm_device_fini(ttm_device* bdev);
bool ttm_device_stop_delayed_work(ttm_device* bdev);
void ttm_device_restart_delayed_work(ttm_device* bdev, bool resched);
int ttm_device_swapout(ttm_device* bdev, ttm_operation_ctx* ctx, gfp_t gfp_flags);
int ttm_global_swapout(ttm_operation_ctx* ctx, gfp_t gfp_flags);

}  // namespace orv
