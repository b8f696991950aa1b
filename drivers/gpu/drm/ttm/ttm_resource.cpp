// Resources and memory-type managers: initialising a resource for a place,
// allocating and freeing through the manager of its type, putting managers
// in and out of service, evicting all of a manager's buffers, and the two
// built-in managers (system memory and the range manager).
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

// A resource records where a buffer sits in one memory type, and the manager of that type hands it
// out and takes it back through its function table. ttm_resource_alloc and ttm_resource_free look
// the manager up by memory type; the system manager returns bare records, while the range manager
// also reserves pages in a drm_mm under its own lock. Both fill the common part here, with the
// size rounded up to whole pages and the start at 0. A range manager leaves service in a fixed
// order: marked out of use, evicted, then dismantled.
void ttm_resource_init(ttm_buffer_object* bo, const ttm_place* place, ttm_resource* res) {
  res->start = 0;
  res->num_pages = static_cast<u32>((u64{bo->base.size} + PAGE_SIZE - 1) >> PAGE_SHIFT);
  res->mem_type = place->mem_type;
  res->placement = place->flags;
  res->bus.addr = nullptr;
  res->bus.offset = 0;
  res->bus.is_iomem = false;
  res->bus.caching = ttm_cached;
}

void ttm_resource_fini(ttm_resource_manager*, ttm_resource*) {}

int ttm_resource_alloc(ttm_buffer_object* bo, const ttm_place* place, ttm_resource** res_ptr) {
  ttm_resource_manager* man = ttm_manager_type(bo->bdev, place->mem_type);
  return man->func->alloc(man, bo, place, res_ptr);
}

// Clears the caller's pointer, so a second call does nothing.
void ttm_resource_free(ttm_buffer_object* bo, ttm_resource** res) {
  if (!*res) return;
  ttm_resource_manager* man = ttm_manager_type(bo->bdev, (*res)->mem_type);
  man->func->free(man, *res);
  *res = nullptr;
}

void ttm_resource_manager_init(ttm_resource_manager* man, u32 p_size) {
  spin_lock_init(&man->move_lock);
  man->size = p_size;
  for (u32 i = 0; i < TTM_MAX_BO_PRIORITY; ++i) INIT_LIST_HEAD(&man->lru[i]);
  man->move = nullptr;
}

void ttm_resource_manager_set_used(ttm_resource_manager* man, bool used) {
  for (u32 i = 0; i < TTM_MAX_BO_PRIORITY; ++i) WARN_ON(!list_empty(&man->lru[i]));
  man->use_type = used;
}

int ttm_resource_manager_evict_all(ttm_device* bdev, ttm_resource_manager* man) {
  ttm_operation_ctx ctx = {};
  ctx.force_alloc = true;
  for (u32 i = 0; i < TTM_MAX_BO_PRIORITY; ++i) {
    for (;;) {
      // The lock covers only the test and is not held over the eviction, so the list is tested
      // anew on each round.
      spin_lock(&bdev->lru_lock);
      const bool empty = list_empty(&man->lru[i]);
      spin_unlock(&bdev->lru_lock);
      if (empty) break;
      int ret = ttm_mem_evict_first(bdev, man, nullptr, &ctx, nullptr);
      if (ret) return ret;
    }
  }
  spin_lock(&man->move_lock);
  // The reference is taken under move_lock so that the fence cannot be freed between reading the
  // pointer and waiting on it. The wait itself comes after the unlock because it may sleep.
  dma_fence* fence = dma_fence_get(man->move);
  spin_unlock(&man->move_lock);
  if (!fence) return 0;
  long ret = dma_fence_wait(fence, false);
  dma_fence_put(fence);
  return ret < 0 ? static_cast<int>(ret) : 0;
}

void ttm_resource_manager_debug(ttm_resource_manager* man, drm_printer* p) {
  drm_printer_printf(p, "  use_type: %d\n", man->use_type);
  drm_printer_printf(p, "  use_tt: %d\n", man->use_tt);
  drm_printer_printf(p, "  size: %llu\n", static_cast<unsigned long long>(man->size));
  // debug is optional: the system manager has none.
  if (man->func->debug) man->func->debug(man, p);
}

// ---- The system manager: bare resources --------------------------------------

namespace {

int ttm_sys_man_alloc(ttm_resource_manager*, ttm_buffer_object* bo, const ttm_place* place, ttm_resource** res) {
  auto* r = static_cast<ttm_resource*>(kzalloc(sizeof(ttm_resource), GFP_KERNEL));
  if (!r) return -ENOMEM;
  ttm_resource_init(bo, place, r);
  *res = r;
  return 0;
}

void ttm_sys_man_free(ttm_resource_manager* man, ttm_resource* res) {
  ttm_resource_fini(man, res);
  kfree(res);
}

constexpr ttm_resource_manager_func ttm_sys_manager_func = {
    .alloc = ttm_sys_man_alloc,
    .free = ttm_sys_man_free,
    .debug = nullptr,
};

// ---- The range manager ---------------------------------------------------------

ttm_range_manager* to_range_manager(ttm_resource_manager* man) {
  return container_of(man, ttm_range_manager, manager);
}

int ttm_range_man_alloc(ttm_resource_manager* man, ttm_buffer_object* bo, const ttm_place* place,
                        ttm_resource** res) {
  ttm_range_manager* rman = to_range_manager(man);
  // lpfn is the page just past the allowed range, and 0 stands for the end of the manager: with a
  // size of 65536 pages, fpfn 256 and lpfn 0 search pages 256 to 65535.
  u64 lpfn = place->lpfn ? place->lpfn : man->size;
  auto* node = static_cast<ttm_range_mgr_node*>(kzalloc(sizeof(ttm_range_mgr_node), GFP_KERNEL));
  if (!node) return -ENOMEM;
  const u32 mode = (place->flags & TTM_PL_FLAG_TOPDOWN) ? DRM_MM_INSERT_HIGH : DRM_MM_INSERT_BEST;
  ttm_resource_init(bo, place, &node->base);
  spin_lock(&rman->lock);
  int ret = drm_mm_insert_node_in_range(&rman->mm, &node->mm_nodes[0], node->base.num_pages, bo->page_alignment, 0,
                                        place->fpfn, lpfn, mode);
  spin_unlock(&rman->lock);
  // Nothing was inserted on failure, so freeing the node is enough.
  if (ret) {
    kfree(node);
    return ret;
  }
  node->base.start = static_cast<u32>(node->mm_nodes[0].start);
  *res = &node->base;
  return 0;
}

void ttm_range_man_free(ttm_resource_manager* man, ttm_resource* res) {
  ttm_range_mgr_node* node = to_ttm_range_mgr_node(res);
  ttm_range_manager* rman = to_range_manager(man);
  spin_lock(&rman->lock);
  // The drm_mm node lives inside this allocation, so it has to leave the drm_mm before the kfree
  // below.
  drm_mm_remove_node(&node->mm_nodes[0]);
  spin_unlock(&rman->lock);
  ttm_resource_fini(man, res);
  kfree(node);
}

void ttm_range_man_debug(ttm_resource_manager* man, drm_printer* printer) {
  ttm_range_manager* rman = to_range_manager(man);
  spin_lock(&rman->lock);
  drm_mm_print(&rman->mm, printer);
  spin_unlock(&rman->lock);
}

constexpr ttm_resource_manager_func ttm_range_manager_func = {
    .alloc = ttm_range_man_alloc,
    .free = ttm_range_man_free,
    .debug = ttm_range_man_debug,
};

}  // namespace

void ttm_sys_man_init(ttm_device* bdev) {
  ttm_resource_manager* man = &bdev->sysman;
  // Makes the system type eligible for ttm_device_swapout, which skips managers without use_tt.
  man->use_tt = true;
  man->func = &ttm_sys_manager_func;
  ttm_resource_manager_init(man, 0);
  ttm_set_driver_manager(bdev, TTM_PL_SYSTEM, man);
  ttm_resource_manager_set_used(man, true);
}

int ttm_range_man_init(ttm_device* bdev, u32 type, bool use_tt, unsigned long p_size) {
  auto* rman = static_cast<ttm_range_manager*>(kzalloc(sizeof(ttm_range_manager), GFP_KERNEL));
  if (!rman) return -ENOMEM;
  ttm_resource_manager* man = &rman->manager;
  man->use_tt = use_tt;
  man->func = &ttm_range_manager_func;
  ttm_resource_manager_init(man, static_cast<u32>(p_size));
  spin_lock_init(&rman->lock);
  drm_mm_init(&rman->mm, 0, p_size);
  // Registered only once the function table, the lists and the drm_mm are ready, since lookups by
  // type find the manager from here on.
  ttm_set_driver_manager(bdev, type, man);
  ttm_resource_manager_set_used(man, true);
  return 0;
}

int ttm_range_man_fini(ttm_device* bdev, u32 type) {
  ttm_resource_manager* man = ttm_manager_type(bdev, type);
  if (!man) return 0;
  ttm_range_manager* rman = to_range_manager(man);
  ttm_resource_manager_set_used(man, false);
  int ret = ttm_resource_manager_evict_all(bdev, man);
  // An eviction error leaves the manager registered and allocated, though already marked out of
  // use.
  if (ret) return ret;
  spin_lock(&rman->lock);
  // Needs an empty drm_mm, which is why the eviction comes first.
  drm_mm_takedown(&rman->mm);
  spin_unlock(&rman->lock);
  // Drops the manager's own reference to its last move fence; dma_fence_put accepts null.
  dma_fence_put(man->move);
  man->move = nullptr;
  // Unregistered before the memory goes, so a later lookup cannot return a freed manager.
  ttm_set_driver_manager(bdev, type, nullptr);
  kfree(rman);
  return 0;
}

}  // namespace orv
