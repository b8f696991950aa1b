// The backing store of buffer objects: CPU access to device memory, kernel
// mappings, page protections from caching modes, copy iterators, the
// CPU-copy move, the finisher of copy-engine moves (old storage handed to a
// ghost object that dies with the copy's fence), and dropping a buffer's
// storage without waiting.
#include "include/drm/drm_cache.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/io.h"
#include "include/kernel/printk.h"
#include "include/kernel/scatterlist.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/vmalloc.h"
#include "runtime/os/orvaleos.h"

namespace orv {

namespace {

constexpr ttm_place kSysPlace = {.fpfn = 0, .lpfn = 0, .mem_type = TTM_PL_SYSTEM, .flags = 0};

// A ghost: a copy of a buffer object holding its old storage, with a
// reference to the buffer it was copied from.
struct ttm_transfer_obj {
  // ttm_transfered_destroy gets from this embedded object back to its wrapper with container_of,
  // so it must stay a member by value.
  ttm_buffer_object base;
  // Counted reference, taken in ttm_buffer_object_transfer and dropped in ttm_transfered_destroy;
  // it keeps the source buffer alive as long as the ghost exists.
  ttm_buffer_object* bo;
};

void set_vaddr(dma_buf_map* map, void* vaddr, bool iomem) {
  map->vaddr = os::os_addr(vaddr);
  map->is_iomem = iomem;
}

// Destroy callback of a ghost. The put must come before kfree, since the pointer to the source
// buffer lies in the memory being freed.
void ttm_transfered_destroy(ttm_buffer_object* bo) {
  auto* fbo = container_of(bo, ttm_transfer_obj, base);
  dma_resv_fini(&fbo->base.base._resv);
  ttm_bo_put(fbo->bo);
  kfree(fbo);
}

// Makes the ghost from a byte copy, then replaces the fields that must not be shared. On success
// the ghost has one reference and its own _resv is locked, so the caller unlocks _resv and then
// puts the ghost. Both objects still point to the same storage at that moment; the caller has to
// make one side let go.
int ttm_buffer_object_transfer(ttm_buffer_object* bo, ttm_buffer_object** new_obj) {
  auto* fbo = static_cast<ttm_transfer_obj*>(kmalloc(sizeof(ttm_transfer_obj), GFP_KERNEL));
  if (!fbo) return -ENOMEM;
  memcpy(&fbo->base, bo, sizeof(*bo));
  ttm_bo_get(bo);
  fbo->bo = bo;
  {
    irq_masked masked;
    ++ttm_glob.bo_count;
  }
  ttm_buffer_object* g = &fbo->base;
  // The byte copy left these links pointing at the source buffer's list neighbours. Without fresh
  // heads, a list operation on the ghost would corrupt the lists the source is on.
  INIT_LIST_HEAD(&g->ddestroy);
  INIT_LIST_HEAD(&g->lru);
  // The copied pointer came without a reference of its own, so keeping it could drop the same
  // fence reference twice.
  g->moving = nullptr;
  drm_vma_node_reset(&g->base.vma_node);
  kref_init(&g->kref);
  g->destroy = ttm_transfered_destroy;
  g->pin_count = 0;
  g->deleted = false;
  dma_resv_init(&g->base._resv);
  // Type sg keeps the copied resv pointer and so goes on sharing the source's reservation object.
  // _resv is initialised and locked for those too, which is why callers use _resv rather than resv
  // on the ghost.
  if (bo->type != ttm_bo_type_sg) g->base.resv = &g->base._resv;
  g->base.dev = nullptr;
  const bool locked = dma_resv_trylock(&g->base._resv);
  WARN_ON(!locked);
  ttm_bo_move_to_lru_tail_unlocked(g);
  *new_obj = g;
  return 0;
}

// ---- Copy iterators -----------------------------------------------------------

void ttm_kmap_iter_tt_map_local(ttm_kmap_iter* iter, dma_buf_map* dmap, unsigned long i) {
  auto* it = container_of(iter, ttm_kmap_iter_tt, base);
  // Uses the protection that ttm_kmap_iter_tt_init derived from the caching mode of the page
  // array.
  set_vaddr(dmap, kmap_local_page_prot(it->tt->pages[i], it->prot), false);
}

void ttm_kmap_iter_tt_unmap_local(ttm_kmap_iter*, dma_buf_map* map) {
  kunmap_local(os::os_ptr<void>(map->vaddr));
}

constexpr ttm_kmap_iter_ops ttm_kmap_iter_tt_ops = {
    .map_local = ttm_kmap_iter_tt_map_local,
    .unmap_local = ttm_kmap_iter_tt_unmap_local,
    .maps_tt = true,
};

// The init function mapped the whole resource once, so a page is found by adding its byte offset:
// page 3 with 4 KiB pages lies 12288 bytes in. The copied map also carries is_iomem along.
void ttm_kmap_iter_linear_io_map_local(ttm_kmap_iter* iter, dma_buf_map* dmap, unsigned long i) {
  auto* it = container_of(iter, ttm_kmap_iter_linear_io, base);
  *dmap = it->dmap;
  dmap->vaddr += static_cast<u32>(i << PAGE_SHIFT);
}

// Nothing is mapped per page, hence no unmap_local; ttm_move_memcpy tests the pointer before
// calling it.
constexpr ttm_kmap_iter_ops ttm_kmap_iter_io_ops = {
    .map_local = ttm_kmap_iter_linear_io_map_local,
    .unmap_local = nullptr,
    .maps_tt = false,
};

// Finds page i by walking the scatter list from a cached segment, so sequential access does not
// rescan the list. cache.i is the segment's first page and cache.end the page after its last. With
// segments of 4 and 2 pages, i = 5 stops at the second, where cache.i is 4 and cache.end is 6, and
// the address is one page past that segment's offset.
void ttm_kmap_iter_iomap_map_local(ttm_kmap_iter* iter, dma_buf_map* dmap, unsigned long i) {
  auto* it = container_of(iter, ttm_kmap_iter_iomap, base);
  // The list is followed forwards, so an earlier page means starting over. An end of 0 makes the
  // loop below run even for page 0.
  if (i < it->cache.i) {
    it->cache.end = 0;
    it->cache.sg = nullptr;
  }
  // The walk has no end check of its own: i must lie within the pages of the table.
  while (i >= it->cache.end) {
    auto* sg = static_cast<scatterlist*>(it->cache.sg);
    sg = sg ? sg_next(sg) : it->st->sgl;
    it->cache.sg = sg;
    it->cache.i = it->cache.end;
    it->cache.end += sg_dma_len(sg) >> PAGE_SHIFT;
    // iomap_base corresponds to bus address start, so the difference is the segment's offset
    // inside the mapping.
    it->cache.offs = sg_dma_address(sg) - it->start;
  }
  char* addr = static_cast<char*>(it->iomap_base) + it->cache.offs + ((i - it->cache.i) << PAGE_SHIFT);
  set_vaddr(dmap, addr, true);
}

constexpr ttm_kmap_iter_ops ttm_kmap_iter_iomap_ops = {
    .map_local = ttm_kmap_iter_iomap_map_local,
    .unmap_local = nullptr,
    .maps_tt = false,
};

// ---- Kernel mappings -------------------------------------------------------------

int ttm_bo_ioremap(ttm_buffer_object* bo, unsigned long offset, unsigned long size, ttm_bo_kmap_obj* map) {
  ttm_resource* mem = bo->resource;
  // An address supplied by the reservation is reused, and the premapped type tells ttm_bo_kunmap
  // to leave it in place.
  if (mem->bus.addr) {
    map->bo_kmap_type = ttm_bo_map_premapped;
    map->virtual_ = static_cast<char*>(mem->bus.addr) + offset;
  } else {
    map->bo_kmap_type = ttm_bo_map_iomap;
    const resource_size_t res = mem->bus.offset + static_cast<resource_size_t>(offset);
    if (mem->bus.caching == ttm_write_combined)
      map->virtual_ = ioremap_wc(res, size);
    else if (mem->bus.caching == ttm_cached)
      map->virtual_ = ioremap_cache(res, size);
    else
      map->virtual_ = ioremap(res, size);
  }
  return map->virtual_ ? 0 : -ENOMEM;
}

int ttm_bo_kmap_ttm(ttm_buffer_object* bo, unsigned long start_page, unsigned long num_pages,
                    ttm_bo_kmap_obj* map) {
  ttm_tt* ttm = bo->ttm;
  ttm_operation_ctx ctx = {};
  BUG_ON(!ttm);
  int ret = ttm_tt_populate(bo->bdev, ttm, &ctx);
  if (ret) return ret;
  if (num_pages == 1 && ttm->caching == ttm_cached) {
    // One cached page needs no new range.
    map->bo_kmap_type = ttm_bo_map_kmap;
    map->page_ = ttm->pages[start_page];
    map->virtual_ = kmap(map->page_);
  } else {
    // Several pages, or one that is not cached, need vmap: it makes the range contiguous and
    // applies a protection that carries the caching mode, which the kmap call above has no
    // argument for.
    const pgprot_t prot = ttm_io_prot(bo, bo->resource, PAGE_KERNEL);
    map->bo_kmap_type = ttm_bo_map_vmap;
    map->virtual_ = vmap(ttm->pages + start_page, static_cast<unsigned>(num_pages), 0, prot);
  }
  return map->virtual_ ? 0 : -ENOMEM;
}

// ---- Move finishers ---------------------------------------------------------------

int ttm_bo_wait_free_node(ttm_buffer_object* bo, bool dst_use_tt) {
  // The device may still be using the old storage, so nothing is released before the buffer is
  // idle. If the wait fails, page array and resource stay as they were.
  int ret = ttm_bo_wait_idle(bo, false, false);
  if (ret) return ret;
  if (!dst_use_tt) ttm_bo_tt_destroy(bo);
  ttm_resource_free(bo, &bo->resource);
  return 0;
}

// Completes a move without waiting for the copy. The new moving fence makes later users wait
// instead, as ttm_bo_vm_fault_idle does. If the ghost cannot be created, the buffer keeps its
// resource, but moving already refers to the new fence.
int ttm_bo_move_to_ghost(ttm_buffer_object* bo, dma_fence* fence, bool dst_use_tt) {
  ttm_buffer_object* ghost;
  dma_fence_put(bo->moving);
  bo->moving = dma_fence_get(fence);
  int ret = ttm_buffer_object_transfer(bo, &ghost);
  if (ret) return ret;
  // Must be in place before the ghost is put below, because this fence is what holds back the
  // release of the old storage.
  dma_resv_add_excl_fence(&ghost->base._resv, fence);
  // The page array stays with whichever side uses it.
  if (dst_use_tt)
    ghost->ttm = nullptr;
  else
    bo->ttm = nullptr;
  // The ghost's copy still points to the old resource, so the pointer is dropped here without
  // freeing. ttm_bo_assign_mem warns unless it is null.
  bo->resource = nullptr;
  dma_resv_unlock(&ghost->base._resv);
  ttm_bo_put(ghost);
  return 0;
}

// Frees the old resource before the copy has finished and leaves the fence in the manager, so that
// the next user of that space can wait for it.
void ttm_bo_move_pipeline_evict(ttm_buffer_object* bo, dma_fence* fence) {
  ttm_resource_manager* from = ttm_manager_type(bo->bdev, bo->resource->mem_type);
  spin_lock(&from->move_lock);
  // The manager keeps the latest fence, and fences can be ordered only within one context. If
  // number 7 is stored, 9 replaces it and 5 does not; a fence from another context raises the
  // warning and leaves the stored one.
  bool later = true;
  if (from->move) {
    if (WARN_ON(from->move->context != fence->context))
      later = false;
    else
      later = dma_fence_is_later(fence, from->move);
  }
  if (later) {
    dma_fence_put(from->move);
    from->move = dma_fence_get(fence);
  }
  spin_unlock(&from->move_lock);
  ttm_resource_free(bo, &bo->resource);
  dma_fence_put(bo->moving);
  bo->moving = dma_fence_get(fence);
}

// The buffer takes ownership of new_mem. The old resource must have been freed or handed over
// first, since overwriting the pointer would lose it.
void ttm_bo_assign_mem(ttm_buffer_object* bo, ttm_resource* new_mem) {
  WARN_ON(bo->resource);
  bo->resource = new_mem;
}

}  // namespace

// ---- I/O reservation -----------------------------------------------------------------

int ttm_mem_io_reserve(ttm_device* bdev, ttm_resource* mem) {
  // A nonzero offset or address marks the resource as reserved, so a repeated call does not reach
  // the driver. This is a flag, not a count: one ttm_mem_io_free ends the reservation.
  if (mem->bus.offset || mem->bus.addr) return 0;
  mem->bus.is_iomem = false;
  if (!bdev->funcs->io_mem_reserve) return 0;
  return bdev->funcs->io_mem_reserve(bdev, mem);
}

void ttm_mem_io_free(ttm_device* bdev, ttm_resource* mem) {
  if (!mem) return;
  if (!mem->bus.offset && !mem->bus.addr) return;
  if (bdev->funcs->io_mem_free) bdev->funcs->io_mem_free(bdev, mem);
  // Clearing both fields makes the next ttm_mem_io_reserve ask the driver again and turns a second
  // free into a no-op.
  mem->bus.offset = 0;
  mem->bus.addr = nullptr;
}

// ---- Kernel mappings -------------------------------------------------------------

int ttm_bo_kmap(ttm_buffer_object* bo, unsigned long start_page, unsigned long num_pages, ttm_bo_kmap_obj* map) {
  // Cleared first so that ttm_bo_kunmap returns at once for a map whose setup failed.
  map->virtual_ = nullptr;
  map->bo = bo;
  // The count is checked first because the subtraction on the next line would wrap for a larger
  // one. With 8 pages, start 6 and count 3 are refused, as 6 > 8 - 3.
  if (num_pages > bo->resource->num_pages) return -EINVAL;
  if (start_page > bo->resource->num_pages - num_pages) return -EINVAL;  // start + count beyond, without wrapping
  int ret = ttm_mem_io_reserve(bo->bdev, bo->resource);
  if (ret) return ret;
  if (!bo->resource->bus.is_iomem) return ttm_bo_kmap_ttm(bo, start_page, num_pages, map);
  return ttm_bo_ioremap(bo, start_page << PAGE_SHIFT, num_pages << PAGE_SHIFT, map);
}

void ttm_bo_kunmap(ttm_bo_kmap_obj* map) {
  if (!map->virtual_) return;
  switch (map->bo_kmap_type) {
    case ttm_bo_map_iomap: iounmap(map->virtual_); break;
    case ttm_bo_map_vmap: vunmap(map->virtual_); break;
    case ttm_bo_map_kmap: kunmap(map->page_); break;
    case ttm_bo_map_premapped: break;
    default: BUG();
  }
  ttm_mem_io_free(map->bo->bdev, map->bo->resource);
  map->virtual_ = nullptr;
  map->page_ = nullptr;
}

// Maps the whole buffer, unlike ttm_bo_kmap, which takes a range. is_iomem in the result later
// tells ttm_bo_vunmap how to undo the mapping.
int ttm_bo_vmap(ttm_buffer_object* bo, dma_buf_map* map) {
  ttm_resource* mem = bo->resource;
  int ret = ttm_mem_io_reserve(bo->bdev, mem);
  if (ret) return ret;
  if (mem->bus.is_iomem) {
    void* vaddr_iomem;
    if (mem->bus.addr)
      vaddr_iomem = mem->bus.addr;
    else if (mem->bus.caching == ttm_write_combined)
      vaddr_iomem = ioremap_wc(mem->bus.offset, bo->base.size);
    else if (mem->bus.caching == ttm_cached)
      vaddr_iomem = ioremap_cache(mem->bus.offset, bo->base.size);
    else
      vaddr_iomem = ioremap(mem->bus.offset, bo->base.size);
    if (!vaddr_iomem) return -ENOMEM;
    set_vaddr(map, vaddr_iomem, true);
  } else {
    ttm_operation_ctx ctx = {};
    ttm_tt* ttm = bo->ttm;
    ret = ttm_tt_populate(bo->bdev, ttm, &ctx);
    if (ret) return ret;
    const pgprot_t prot = ttm_io_prot(bo, mem, PAGE_KERNEL);
    void* vaddr = vmap(ttm->pages, ttm->num_pages, 0, prot);
    if (!vaddr) return -ENOMEM;
    set_vaddr(map, vaddr, false);
  }
  return 0;
}

void ttm_bo_vunmap(ttm_buffer_object* bo, dma_buf_map* map) {
  ttm_resource* mem = bo->resource;
  if (!map->vaddr) return;
  // Device memory is unmapped only if bus.addr is null; otherwise the address belongs to the
  // reservation. The test has to precede ttm_mem_io_free, which clears bus.addr.
  if (!map->is_iomem)
    vunmap(os::os_ptr<void>(map->vaddr));
  else if (!mem->bus.addr)
    iounmap(os::os_ptr<void>(map->vaddr));
  map->vaddr = 0;
  map->is_iomem = false;
  ttm_mem_io_free(bo->bdev, bo->resource);
}

// Write-combined sets PWT alone, uncached sets PWT and PCD. Old cache bits are cleared first so
// that they cannot mix with the chosen mode. On CPU families up to 3 the uncached case returns tmp
// unchanged.
pgprot_t ttm_prot_from_caching(ttm_caching caching, pgprot_t tmp) {
  if (caching == ttm_cached) return tmp;
  if (caching == ttm_write_combined) return (tmp & ~PAGE_PROT_CACHE) | _PAGE_PWT;
  if (boot_cpu_data.family > 3) return (tmp & ~PAGE_PROT_CACHE) | _PAGE_PWT | _PAGE_PCD;
  return tmp;
}

// The page array decides the caching where the memory type uses one, so bo->ttm must not be null
// there; otherwise the resource's bus settings decide.
pgprot_t ttm_io_prot(ttm_buffer_object* bo, ttm_resource* res, pgprot_t tmp) {
  ttm_resource_manager* man = ttm_manager_type(bo->bdev, res->mem_type);
  const ttm_caching caching = man->use_tt ? bo->ttm->caching : res->bus.caching;
  return ttm_prot_from_caching(caching, tmp);
}

// ---- Copy iterators -------------------------------------------------------------

ttm_kmap_iter* ttm_kmap_iter_tt_init(ttm_kmap_iter_tt* iter_tt, ttm_tt* tt) {
  iter_tt->base.ops = &ttm_kmap_iter_tt_ops;
  iter_tt->tt = tt;
  // A null tt gets the default protection. As a copy source it is not mapped, since
  // ttm_move_memcpy then takes its zeroing path.
  iter_tt->prot = tt ? ttm_prot_from_caching(tt->caching, PAGE_KERNEL) : PAGE_KERNEL;
  return &iter_tt->base;
}

ttm_kmap_iter* ttm_kmap_iter_linear_io_init(ttm_kmap_iter_linear_io* iter_io, ttm_device* bdev,
                                            ttm_resource* mem) {
  int ret = ttm_mem_io_reserve(bdev, mem);
  if (ret) return ERR_PTR<ttm_kmap_iter>(ret);
  // ttm_bo_move_memcpy takes -EINVAL as the cue to try the page array iterator instead, so this
  // value must stay distinct from a failed mapping.
  if (!mem->bus.is_iomem) {
    ret = -EINVAL;
    goto out_io_free;
  }
  if (mem->bus.addr) {
    set_vaddr(&iter_io->dmap, mem->bus.addr, false);
    iter_io->needs_unmap = false;
  } else {
    const size_t bus_size = size_t{mem->num_pages} << PAGE_SHIFT;
    iter_io->needs_unmap = true;
    iter_io->dmap = {};
    if (mem->bus.caching == ttm_write_combined)
      set_vaddr(&iter_io->dmap, ioremap_wc(mem->bus.offset, bus_size), true);
    else if (mem->bus.caching == ttm_cached)
      set_vaddr(&iter_io->dmap, memremap(mem->bus.offset, bus_size, MEMREMAP_WB | MEMREMAP_WT | MEMREMAP_WC),
                false);
    // Serves uncached memory, and is also the fallback when the write-combined or cached mapping
    // failed.
    if (!iter_io->dmap.vaddr) set_vaddr(&iter_io->dmap, ioremap(mem->bus.offset, bus_size), true);
    if (!iter_io->dmap.vaddr) {
      ret = -ENOMEM;
      goto out_io_free;
    }
  }
  iter_io->base.ops = &ttm_kmap_iter_io_ops;
  return &iter_io->base;
out_io_free:
  ttm_mem_io_free(bdev, mem);
  return ERR_PTR<ttm_kmap_iter>(ret);
}

void ttm_kmap_iter_linear_io_fini(ttm_kmap_iter_linear_io* iter_io, ttm_device* bdev, ttm_resource* mem) {
  // The cached path used memremap with is_iomem false and the others a form of ioremap, so the
  // flag selects the matching undo.
  if (iter_io->needs_unmap && iter_io->dmap.vaddr) {
    if (iter_io->dmap.is_iomem)
      iounmap(os::os_ptr<void>(iter_io->dmap.vaddr));
    else
      memunmap(os::os_ptr<void>(iter_io->dmap.vaddr));
  }
  ttm_mem_io_free(bdev, mem);
}

ttm_kmap_iter* ttm_kmap_iter_iomap_init(ttm_kmap_iter_iomap* iter_io, void* iomap_base, sg_table* st,
                                        dma_addr_t start) {
  iter_io->base.ops = &ttm_kmap_iter_iomap_ops;
  iter_io->iomap_base = iomap_base;
  iter_io->st = st;
  iter_io->start = start;
  iter_io->cache = {};
  return &iter_io->base;
}

// ---- Moves -----------------------------------------------------------------------

void ttm_move_memcpy(ttm_buffer_object* bo, u32 num_pages, ttm_kmap_iter* dst_iter, ttm_kmap_iter* src_iter) {
  const ttm_kmap_iter_ops* dst_ops = dst_iter->ops;
  const ttm_kmap_iter_ops* src_ops = src_iter->ops;
  ttm_tt* ttm = bo->ttm;
  dma_buf_map src_map, dst_map;
  // Both sides would be the same page array, so there is nothing to move.
  if (dst_ops->maps_tt && src_ops->maps_tt) return;
  // With a page array that lacks TTM_TT_FLAG_ZERO_ALLOC the destination is left as it is; with the
  // flag, or with no page array, it is zeroed.
  if (src_ops->maps_tt && (!ttm || !ttm_tt_is_populated(ttm))) {
    // Nothing to copy from: zero the destination when asked to.
    if (ttm && !(ttm->page_flags & TTM_TT_FLAG_ZERO_ALLOC)) return;
    for (u32 i = 0; i < num_pages; ++i) {
      dst_ops->map_local(dst_iter, &dst_map, i);
      memset(os::os_ptr<void>(dst_map.vaddr), 0, PAGE_SIZE);
      if (dst_ops->unmap_local) dst_ops->unmap_local(dst_iter, &dst_map);
    }
    return;
  }
  for (u32 i = 0; i < num_pages; ++i) {
    dst_ops->map_local(dst_iter, &dst_map, i);
    src_ops->map_local(src_iter, &src_map, i);
    drm_memcpy_from_wc(&dst_map, &src_map, PAGE_SIZE);
    // Unmapping reverses the mapping order, as local kernel mappings nest like a stack.
    if (src_ops->unmap_local) src_ops->unmap_local(src_iter, &src_map);
    if (dst_ops->unmap_local) dst_ops->unmap_local(dst_iter, &dst_map);
  }
}

// Tries to map either side as linear device memory first and falls back to the page array if the
// manager uses one. On error the buffer keeps its old resource and dst_mem stays with the caller.
int ttm_bo_move_memcpy(ttm_buffer_object* bo, ttm_operation_ctx* ctx, ttm_resource* dst_mem) {
  ttm_device* bdev = bo->bdev;
  ttm_resource_manager* dst_man = ttm_manager_type(bdev, dst_mem->mem_type);
  ttm_tt* ttm = bo->ttm;
  ttm_resource* src_mem = bo->resource;
  ttm_resource_manager* src_man = ttm_manager_type(bdev, src_mem->mem_type);
  union iter_storage {
    ttm_kmap_iter_tt tt;
    ttm_kmap_iter_linear_io io;
  } dst_store, src_store;
  int ret;
  // A swapped-out array must be brought back before it is read, and a destination in the array
  // needs pages to write to. Other unpopulated arrays are left for ttm_move_memcpy to skip or
  // zero.
  if (ttm && ((ttm->page_flags & TTM_TT_FLAG_SWAPPED) || dst_man->use_tt)) {
    ret = ttm_tt_populate(bdev, ttm, ctx);
    if (ret) return ret;
  }
  ttm_kmap_iter* dst_iter = ttm_kmap_iter_linear_io_init(&dst_store.io, bdev, dst_mem);
  if (PTR_ERR(dst_iter) == -EINVAL && dst_man->use_tt) dst_iter = ttm_kmap_iter_tt_init(&dst_store.tt, bo->ttm);
  if (IS_ERR(dst_iter)) return static_cast<int>(PTR_ERR(dst_iter));
  ttm_kmap_iter* src_iter = ttm_kmap_iter_linear_io_init(&src_store.io, bdev, src_mem);
  if (PTR_ERR(src_iter) == -EINVAL && src_man->use_tt) src_iter = ttm_kmap_iter_tt_init(&src_store.tt, bo->ttm);
  if (IS_ERR(src_iter)) {
    ret = static_cast<int>(PTR_ERR(src_iter));
    goto out_src_iter;
  }
  ttm_move_memcpy(bo, dst_mem->num_pages, dst_iter, src_iter);
  // The source mapping must go before the finish below, which frees src_mem.
  if (!src_iter->ops->maps_tt) ttm_kmap_iter_linear_io_fini(&src_store.io, bdev, src_mem);
  // The copy is done; the finish decides whether the buffer now lives in
  // the new resource, so its failure is the move's.
  ret = ttm_bo_move_accel_cleanup(bo, nullptr, true, false, dst_mem);
  WARN_ON(ret);
out_src_iter:
  if (!dst_iter->ops->maps_tt) ttm_kmap_iter_linear_io_fini(&dst_store.io, bdev, dst_mem);
  return ret;
}

// An ordinary move hands the old storage to a ghost, a pipelined eviction from memory outside the
// page array frees it behind the manager's fence, and other evictions wait for idle. new_mem is
// installed only on success.
int ttm_bo_move_accel_cleanup(ttm_buffer_object* bo, dma_fence* fence, bool evict, bool pipeline,
                              ttm_resource* new_mem) {
  ttm_device* bdev = bo->bdev;
  ttm_resource_manager* from = ttm_manager_type(bdev, bo->resource->mem_type);
  ttm_resource_manager* man = ttm_manager_type(bdev, new_mem->mem_type);
  int ret = 0;
  dma_resv_add_excl_fence(bo->base.resv, fence);
  if (!evict)
    ret = ttm_bo_move_to_ghost(bo, fence, man->use_tt);
  else if (!from->use_tt && pipeline)
    ttm_bo_move_pipeline_evict(bo, fence);
  else
    ret = ttm_bo_wait_free_node(bo, man->use_tt);
  if (ret) return ret;
  ttm_bo_assign_mem(bo, new_mem);
  return 0;
}

void ttm_bo_move_null(ttm_buffer_object* bo, ttm_resource* new_mem) {
  ttm_resource_free(bo, &bo->resource);
  ttm_bo_assign_mem(bo, new_mem);
}

// An idle buffer has its page array emptied in place; a busy one trades it for a fresh array. The
// steps that can fail come before the buffer gives anything up, so an error leaves it with its old
// storage.
int ttm_bo_pipeline_gutting(ttm_buffer_object* bo) {
  ttm_resource* sys_res = nullptr;
  ttm_buffer_object* ghost;
  ttm_tt* ttm;
  int ret = ttm_resource_alloc(bo, &kSysPlace, &sys_res);
  if (ret) return ret;
  if (ttm_bo_wait_idle(bo, false, true) != -EBUSY) {
    if (!bo->ttm) {
      ret = ttm_tt_create(bo, true);
      if (ret) goto error_free_sys_mem;
    } else {
      ttm_tt_unpopulate(bo->bdev, bo->ttm);
      // Device-type buffers can be mapped by user space, so pages allocated later must not show
      // old contents.
      if (bo->type == ttm_bo_type_device) ttm_tt_mark_for_clear(bo->ttm);
    }
    ttm_resource_free(bo, &bo->resource);
    ttm_bo_assign_mem(bo, sys_res);
    return 0;
  }
  // Busy: the old storage goes to a ghost; the buffer starts afresh.
  ttm = bo->ttm;
  // ttm_tt_create fills bo->ttm, so the old array is set aside meanwhile and then swapped back,
  // letting the ghost's byte copy pick it up.
  bo->ttm = nullptr;
  ret = ttm_tt_create(bo, true);
  {
    ttm_tt* fresh = bo->ttm;
    bo->ttm = ttm;
    ttm = fresh;
  }
  if (ret) goto error_free_sys_mem;
  ret = ttm_buffer_object_transfer(bo, &ghost);
  if (ret) goto error_destroy_tt;
  ret = dma_resv_copy_fences(&ghost->base._resv, bo->base.resv);
  // Without the copied fences the ghost would not know what to wait for, so the wait happens here
  // instead.
  if (ret) ttm_bo_wait_idle(bo, false, false);
  dma_resv_unlock(&ghost->base._resv);
  ttm_bo_put(ghost);
  bo->ttm = ttm;
  bo->resource = nullptr;
  ttm_bo_assign_mem(bo, sys_res);
  return 0;
error_destroy_tt:
  ttm_tt_destroy(bo->bdev, ttm);
error_free_sys_mem:
  ttm_resource_free(bo, &sys_res);
  return ret;
}

}  // namespace orv
