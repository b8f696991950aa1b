// The VRAM manager: buffers in nodes of 2 MB (or their alignment) from a
// range allocator over all VRAM, a request larger than the free runs split
// by halving, total and CPU-visible usage, and reserved ranges (retired
// pages) that wait for the buffers on them to go.
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_res_cursor.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

using ull = unsigned long long;
constexpr u64 kPage = 4096;
constexpr u32 kNodePages = 512;             // 2 MB
constexpr u32 kMaxChunkPages = 0x80000;     // 2 GB per allocator call
constexpr u64 kUserReserve = 8ull << 20;    // kept back from non-kernel buffers
constexpr unsigned long kSkipCpuSync = 0x20;  // DMA mapping attribute: no CPU cache synchronisation

zeduve_vram_mgr* to_vram_mgr(ttm_resource_manager* man) { return container_of(man, zeduve_vram_mgr, manager); }
// Works only for the manager embedded in a zeduve_device, because the device is found by stepping
// back from the address of mman.vram_mgr.
zeduve_device* mgr_adev(zeduve_vram_mgr* mgr) { return container_of(mgr, zeduve_device, mman.vram_mgr); }

// The counters are guarded by irq_masked and not by mgr->lock, so this can be called with that
// lock held, as the reservation code does, or without it.
void add_bytes(u64* counter, u64 v, bool add) {
  irq_masked masked;
  *counter = add ? *counter + v : *counter - v;
}

// Bytes of a node inside the CPU-visible window.
u64 zeduve_vram_mgr_vis_size(zeduve_device* adev, const drm_mm_node* node) {
  // With a window of 65536 pages, a node at page 65000 of 1024 pages ends at 66024 and is cut at
  // the window's end: 536 pages, or 2195456 bytes, are counted.
  const u64 start = node->start * kPage;
  const u64 end = (node->start + node->size) * kPage;
  const u64 vis = adev->gmc.visible_vram_size;
  if (start >= vis) return 0;
  return (end < vis ? end : vis) - start;
}

// The result is strictly below x for x above 1: 1000 gives 512, and 512 gives 256.
u64 largest_power_of_two_below(u64 x) {
  u64 p = 1;
  while (p * 2 < x) p *= 2;
  return p;
}

// Moves every pending reservation whose range is free now to the reserved
// list.  Lock held.
void zeduve_vram_mgr_do_reserve(zeduve_vram_mgr* mgr) {
  zeduve_device* adev = mgr_adev(mgr);
  zeduve_vram_reservation *rsv, *tmp;
  list_for_each_entry_safe(rsv, tmp, &mgr->reservations_pending, node) {
    // The insert fails while any part of the range is still in use. The entry then stays pending
    // and is tried again on the next free or the next new reservation.
    if (drm_mm_reserve_node(&mgr->mm, &rsv->mm_node)) continue;
    add_bytes(&mgr->vis_usage, zeduve_vram_mgr_vis_size(adev, &rsv->mm_node), true);
    add_bytes(&mgr->usage, rsv->mm_node.size * kPage, true);
    list_move(&rsv->node, &mgr->reserved_pages);
  }
}

// Charges the size to the usage counter first, then builds the buffer from one or more allocator
// nodes stored in a single record. Each failure after the charge has to give the bytes back.
int zeduve_vram_mgr_new(ttm_resource_manager* man, ttm_buffer_object* tbo, const ttm_place* place, ttm_resource** res) {
  zeduve_vram_mgr* mgr = to_vram_mgr(man);
  zeduve_device* adev = mgr_adev(mgr);
  // A zero lpfn means the place sets no upper bound, so the search runs to the end of VRAM.
  const u64 lpfn = place->lpfn ? place->lpfn : man->size;
  const u64 size = tbo->base.size;
  u64 pages = (size + kPage - 1) / kPage;
  const u64 limit = adev->gmc.reported_vram_size - (tbo->type == ttm_bo_type_kernel ? 0 : kUserReserve);
  {
    // Adding and checking happen in one masked section, so that two requests cannot both pass the
    // limit on the same free bytes.
    irq_masked masked;
    mgr->usage += size;
    if (mgr->usage > limit) {
      mgr->usage -= size;
      return -ENOSPC;
    }
  }
  const u64 align = tbo->page_alignment;
  u64 pages_per_node;
  u64 num_nodes;
  if (place->flags & TTM_PL_FLAG_CONTIGUOUS) {
    // The largest possible value keeps the split test below false, so a contiguous request that
    // does not fit fails at once. It also makes the insert use the buffer's own alignment.
    pages_per_node = ~u64{0};
    num_nodes = 1;
  } else {
    pages_per_node = align > kNodePages ? align : kNodePages;
    // Rounded up to cover the short last node: 1000 pages at 512 per node need 2.
    num_nodes = (pages + pages_per_node - 1) / pages_per_node;
  }
  // The record already has room for one node, so space for num_nodes - 1 more is added.
  auto* node = static_cast<ttm_range_mgr_node*>(
      kzalloc(sizeof(ttm_range_mgr_node) + (num_nodes - 1) * sizeof(drm_mm_node), GFP_KERNEL));
  if (!node) {
    add_bytes(&mgr->usage, size, false);
    return -ENOMEM;
  }
  ttm_resource_init(tbo, place, &node->base);
  const u32 mode = (place->flags & TTM_PL_FLAG_TOPDOWN) ? DRM_MM_INSERT_HIGH : DRM_MM_INSERT_BEST;
  // A contiguous place has room for one node only: it is inserted whole
  // (the 2 GB step would split it past the record's end).
  u64 chunk = (place->flags & TTM_PL_FLAG_CONTIGUOUS) || pages < kMaxChunkPages ? pages : kMaxChunkPages;
  u64 vis_usage = 0;
  u32 i = 0;
  s64 start = 0;
  spin_lock(&mgr->lock);
  while (pages) {
    // Chunks of at least a full node are aligned to the node size; a shorter one, such as the tail
    // of a buffer, needs just the buffer's alignment.
    const u64 alignment = chunk >= pages_per_node ? pages_per_node : align;
    int r = drm_mm_insert_node_in_range(&mgr->mm, &node->mm_nodes[i], chunk, alignment, 0, place->fpfn, lpfn, mode);
    if (r) {
      // Splitting stops at pages_per_node, which keeps the number of nodes within the record. A
      // failed chunk of 1000 pages is retried as 512, and the remaining 488 follow as a second
      // node. The chunk does not grow again after a split.
      if (chunk > pages_per_node) {
        chunk = (chunk & (chunk - 1)) == 0 ? chunk / 2 : largest_power_of_two_below(chunk);
        continue;
      }
      while (i--) drm_mm_remove_node(&node->mm_nodes[i]);
      spin_unlock(&mgr->lock);
      ttm_resource_fini(man, &node->base);
      kfree(node);
      add_bytes(&mgr->usage, size, false);
      return r;
    }
    vis_usage += zeduve_vram_mgr_vis_size(adev, &node->mm_nodes[i]);
    // The start reported to TTM is the highest node end minus the buffer's length, and at least 0.
    // A 1024-page buffer with 512-page nodes at 0 and 5000 gives -512, then 4488, so start plus
    // length reaches 5512, the highest end. For a single node this is its real start.
    const s64 s = static_cast<s64>(node->mm_nodes[i].start + node->mm_nodes[i].size) -
                  static_cast<s64>(node->base.num_pages);
    if (s > start) start = s;
    pages -= chunk;
    ++i;
    if (pages < chunk) chunk = pages;
  }
  spin_unlock(&mgr->lock);
  node->base.start = static_cast<u32>(start);
  // A buffer that landed in one node is marked contiguous even if the place did not ask for it.
  if (i == 1) node->base.placement |= TTM_PL_FLAG_CONTIGUOUS;
  node->base.bus.caching = adev->gmc.xgmi.connected_to_cpu ? ttm_cached : ttm_write_combined;
  add_bytes(&mgr->vis_usage, vis_usage, true);
  *res = &node->base;
  return 0;
}

// Returns the nodes to the allocator and takes their bytes off both counters, measuring them
// before the record is freed.
void zeduve_vram_mgr_del(ttm_resource_manager* man, ttm_resource* res) {
  zeduve_vram_mgr* mgr = to_vram_mgr(man);
  zeduve_device* adev = mgr_adev(mgr);
  ttm_range_mgr_node* node = to_ttm_range_mgr_node(res);
  u64 usage = 0, vis = 0;
  // The record keeps no node count, so the walk ends when the nodes have covered num_pages.
  u64 pages = res->num_pages;
  spin_lock(&mgr->lock);
  for (drm_mm_node* nodes = node->mm_nodes; pages; ++nodes) {
    // Clamped so that a node larger than what is left brings the unsigned count to 0 instead of
    // wrapping.
    pages -= nodes->size < pages ? nodes->size : pages;
    drm_mm_remove_node(nodes);
    usage += nodes->size * kPage;
    vis += zeduve_vram_mgr_vis_size(adev, nodes);
  }
  // Done before the lock is dropped, so a pending reservation gets the freed range before a new
  // allocation can take it.
  zeduve_vram_mgr_do_reserve(mgr);
  spin_unlock(&mgr->lock);
  add_bytes(&mgr->usage, usage, false);
  add_bytes(&mgr->vis_usage, vis, false);
  ttm_resource_fini(man, res);
  kfree(node);
}

void zeduve_vram_mgr_debug(ttm_resource_manager* man, drm_printer* printer) {
  zeduve_vram_mgr* mgr = to_vram_mgr(man);
  spin_lock(&mgr->lock);
  drm_mm_print(&mgr->mm, printer);
  spin_unlock(&mgr->lock);
  drm_printer_printf(printer, "man size:%llu pages, ram usage:%lluMB, vis usage:%lluMB\n", ull{man->size},
             ull{zeduve_vram_mgr_usage(mgr) >> 20}, ull{zeduve_vram_mgr_vis_usage(mgr) >> 20});
}

constexpr ttm_resource_manager_func vram_mgr_func = {
    .alloc = zeduve_vram_mgr_new,
    .free = zeduve_vram_mgr_del,
    .debug = zeduve_vram_mgr_debug,
};

}  // namespace

// Includes buffers, reserved ranges that have been taken, and requests still being allocated,
// since those are charged up front.
u64 zeduve_vram_mgr_usage(zeduve_vram_mgr* mgr) {
  irq_masked masked;
  return mgr->usage;
}

u64 zeduve_vram_mgr_vis_usage(zeduve_vram_mgr* mgr) {
  irq_masked masked;
  return mgr->vis_usage;
}

u64 zeduve_vram_mgr_bo_visible_size(zeduve_bo* bo) {
  zeduve_device* adev = zeduve_ttm_adev(bo->tbo.bdev);
  ttm_resource* res = bo->tbo.resource;
  // With all of VRAM visible, the full size is returned without looking at where the buffer is.
  if (adev->gmc.visible_vram_size == adev->gmc.reported_vram_size) return bo->tbo.base.size;
  if (!res || res->mem_type != TTM_PL_VRAM) return 0;
  if (res->start >= adev->gmc.visible_vram_size / kPage) return 0;
  u64 usage = 0;
  u64 pages = res->num_pages;
  for (drm_mm_node* node = zeduve_vram_nodes(res); pages; ++node) {
    pages -= node->size < pages ? node->size : pages;
    usage += zeduve_vram_mgr_vis_size(adev, node);
  }
  return usage;
}

// Takes start and size in bytes. The range is queued and tried at once, and 0 is returned even if
// it has to wait; zeduve_vram_mgr_query_page_status tells the two cases apart.
int zeduve_vram_mgr_reserve_range(zeduve_vram_mgr* mgr, u64 start, u64 size) {
  auto* rsv = static_cast<zeduve_vram_reservation*>(kzalloc(sizeof(zeduve_vram_reservation), GFP_KERNEL));
  if (!rsv) return -ENOMEM;
  INIT_LIST_HEAD(&rsv->node);
  rsv->mm_node.start = start / kPage;
  rsv->mm_node.size = size / kPage;
  spin_lock(&mgr->lock);
  list_add_tail(&rsv->node, &mgr->reservations_pending);
  zeduve_vram_mgr_do_reserve(mgr);
  spin_unlock(&mgr->lock);
  return 0;
}

// Takes a page number, not a byte address. Gives -EBUSY while the page's range is pending, 0 once
// it is reserved and -ENOENT if no reservation covers it.
int zeduve_vram_mgr_query_page_status(zeduve_vram_mgr* mgr, u64 page) {
  int r = -ENOENT;
  zeduve_vram_reservation* rsv;
  spin_lock(&mgr->lock);
  list_for_each_entry(rsv, &mgr->reservations_pending, node) {
    if (rsv->mm_node.start <= page && page < rsv->mm_node.start + rsv->mm_node.size) {
      r = -EBUSY;
      goto out;
    }
  }
  list_for_each_entry(rsv, &mgr->reserved_pages, node) {
    if (rsv->mm_node.start <= page && page < rsv->mm_node.start + rsv->mm_node.size) {
      r = 0;
      goto out;
    }
  }
out:
  spin_unlock(&mgr->lock);
  return r;
}

// Walks the range twice with the cursor: once to count the contiguous pieces and size the table,
// once to map each piece for the device. The caller's pointer is set on success only, and the
// table is then released with zeduve_vram_mgr_free_sgt.
int zeduve_vram_mgr_alloc_sgt(zeduve_device* adev, ttm_resource* res, u64 offset, u64 length, device* dev,
                              dma_data_direction dir, sg_table** sgt) {
  auto* table = static_cast<sg_table*>(kzalloc(sizeof(sg_table), GFP_KERNEL));
  if (!table) return -ENOMEM;
  zeduve_res_cursor cursor;
  unsigned num_entries = 0;
  for (zeduve_res_first(res, offset, length, &cursor); cursor.remaining; zeduve_res_next(&cursor, cursor.size))
    num_entries++;
  int r = sg_alloc_table(table, num_entries, GFP_KERNEL);
  if (r) {
    kfree(table);
    return r;
  }
  scatterlist* sg;
  unsigned i;
  // A zero length marks an entry as not mapped yet, which the error path below relies on.
  for_each_sgtable_sg(table, sg, i) sg->length = 0;
  zeduve_res_first(res, offset, length, &cursor);
  for_each_sgtable_sg(table, sg, i) {
    // The cursor gives an offset in VRAM; adding the aperture base turns it into the physical
    // address to map.
    const phys_addr_t phys = static_cast<phys_addr_t>(cursor.start + adev->gmc.aper_base);
    const size_t size = static_cast<size_t>(cursor.size);
    const dma_addr_t addr = dma_map_resource(dev, phys, size, dir, kSkipCpuSync);
    if (dma_mapping_error(dev, addr)) {
      // Undo what was mapped; entries not reached have no length yet.
      scatterlist* m;
      unsigned j;
      for_each_sgtable_sg(table, m, j) {
        if (!m->length) continue;
        dma_unmap_resource(dev, m->dma_address, m->length, dir, kSkipCpuSync);
      }
      sg_free_table(table);
      kfree(table);
      return -ENOMEM;
    }
    // There is no struct page behind this memory, so the page is null; the call serves to record
    // the length, which is later used to unmap.
    sg_set_page(sg, nullptr, static_cast<u32>(cursor.size), 0);
    sg_dma_address(sg) = addr;
    sg_dma_len(sg) = static_cast<u32>(cursor.size);
    zeduve_res_next(&cursor, cursor.size);
  }
  *sgt = table;
  return 0;
}

void zeduve_vram_mgr_free_sgt(device* dev, dma_data_direction dir, sg_table* sgt) {
  scatterlist* sg;
  unsigned i;
  // Direction and attribute have to match those given when the table was mapped.
  for_each_sgtable_sg(sgt, sg, i) dma_unmap_resource(dev, sg->dma_address, sg->length, dir, kSkipCpuSync);
  sg_free_table(sgt);
  kfree(sgt);
}

// Sets up the lock, the allocator and the lists before the manager is registered and marked used,
// because TTM can call into it from then on.
int zeduve_vram_mgr_init(zeduve_device* adev) {
  zeduve_vram_mgr* mgr = &adev->mman.vram_mgr;
  ttm_resource_manager* man = &mgr->manager;
  const u64 pages = adev->gmc.reported_vram_size / kPage;
  man->use_tt = false;
  man->func = &vram_mgr_func;
  ttm_resource_manager_init(man, static_cast<u32>(pages));
  spin_lock_init(&mgr->lock);
  drm_mm_init(&mgr->mm, 0, pages);
  INIT_LIST_HEAD(&mgr->reservations_pending);
  INIT_LIST_HEAD(&mgr->reserved_pages);
  mgr->usage = mgr->vis_usage = 0;
  ttm_set_driver_manager(&adev->mman.bdev, TTM_PL_VRAM, man);
  ttm_resource_manager_set_used(man, true);
  return 0;
}

void zeduve_vram_mgr_fini(zeduve_device* adev) {
  zeduve_vram_mgr* mgr = &adev->mman.vram_mgr;
  ttm_resource_manager* man = &mgr->manager;
  // Nothing to do if this manager is not the registered one, for example on a second call after a
  // complete teardown.
  if (ttm_manager_type(&adev->mman.bdev, TTM_PL_VRAM) != man) return;
  ttm_resource_manager_set_used(man, false);
  // Must run before the lock is taken, since freeing the evicted buffers takes it too. If eviction
  // fails, buffers may still hold nodes, so everything is left in place.
  if (ttm_resource_manager_evict_all(&adev->mman.bdev, man)) return;
  spin_lock(&mgr->lock);
  zeduve_vram_reservation *rsv, *tmp;
  // Pending entries hold no node in the allocator, so freeing the record is enough.
  list_for_each_entry_safe(rsv, tmp, &mgr->reservations_pending, node) kfree(rsv);
  list_for_each_entry_safe(rsv, tmp, &mgr->reserved_pages, node) {
    // Reserved ranges do hold nodes, and these must be out before drm_mm_takedown, which expects
    // an empty allocator.
    drm_mm_remove_node(&rsv->mm_node);
    kfree(rsv);
  }
  INIT_LIST_HEAD(&mgr->reservations_pending);
  INIT_LIST_HEAD(&mgr->reserved_pages);
  drm_mm_takedown(&mgr->mm);
  spin_unlock(&mgr->lock);
  // Drops the manager's reference to its last move fence and clears the pointer so that it is not
  // put twice.
  dma_fence_put(man->move);
  man->move = nullptr;
  ttm_set_driver_manager(&adev->mman.bdev, TTM_PL_VRAM, nullptr);
}

}  // namespace orv
