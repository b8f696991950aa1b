// TTM buffer objects: a GEM object with a current resource, an optional page
// array and a place on its memory type's LRU lists; creation, reference
// counting, delayed destruction, validation with eviction, swap-out; the
// move finishers and kernel mappings; user mappings and CPU faults.
#pragma once

#include "include/drm/drm_gem.h"
#include "include/drm/ttm/ttm_device.h"
#include "include/drm/ttm/ttm_tt.h"
#include "include/kernel/refcount.h"

namespace orv {

struct sg_table;
struct vm_area_struct;
struct vm_fault;
struct vm_operations_struct;

enum ttm_bo_type : u32 { ttm_bo_type_device = 0, ttm_bo_type_kernel = 1, ttm_bo_type_sg = 2 };

// The caller hands a zeroed record whose GEM object is initialised (size,
// reservation object, map-offset node) and whose `priority` is set.
struct ttm_buffer_object {
  drm_gem_object base;
  ttm_device* bdev;
  ttm_bo_type type;
  u32 page_alignment;  // pages
  void (*destroy)(ttm_buffer_object* bo);
  struct kref kref;
  ttm_resource* resource;
  ttm_tt* ttm;
  bool deleted;  // waits on the device's delayed-destroy list
  list_head lru;       // under the LRU lock; empty when pinned or not placed
  list_head ddestroy;  // under the LRU lock
  dma_fence* moving;   // last pipelined move into the buffer
  u32 priority;        // 0 .. 3
  u32 pin_count;
  sg_table* sg;
};

struct ttm_lru_bulk_move_pos {
  ttm_buffer_object* first;
  ttm_buffer_object* last;
};
struct ttm_lru_bulk_move {
  ttm_lru_bulk_move_pos tt[TTM_MAX_BO_PRIORITY];
  ttm_lru_bulk_move_pos vram[TTM_MAX_BO_PRIORITY];
};

inline ttm_buffer_object* ttm_bo_get(ttm_buffer_object* bo) {
  kref_get(&bo->kref);
  return bo;
}
[[nodiscard]] inline ttm_buffer_object* ttm_bo_get_unless_zero(ttm_buffer_object* bo) {
  return kref_get_unless_zero(&bo->kref) ? bo : nullptr;
}
void ttm_bo_put(ttm_buffer_object* bo);

[[nodiscard]] int ttm_bo_init_reserved(ttm_device* bdev, ttm_buffer_object* bo, size_t size, ttm_bo_type type,
                                       const ttm_placement* placement, u32 page_alignment,
                                       ttm_operation_ctx* ctx, sg_table* sg, dma_resv* resv,
                                       void (*destroy)(ttm_buffer_object*));
[[nodiscard]] int ttm_bo_init(ttm_device* bdev, ttm_buffer_object* bo, size_t size, ttm_bo_type type,
                              const ttm_placement* placement, u32 page_alignment, bool interruptible,
                              sg_table* sg, dma_resv* resv, void (*destroy)(ttm_buffer_object*));
void ttm_bo_default_destroy(ttm_buffer_object* bo);

[[nodiscard]] int ttm_bo_validate(ttm_buffer_object* bo, const ttm_placement* placement, ttm_operation_ctx* ctx);
bool ttm_bo_mem_compat(const ttm_placement* placement, const ttm_resource* mem, u32* new_flags);
[[nodiscard]] int ttm_bo_find_space(ttm_buffer_object* bo, const ttm_placement* placement, ttm_resource** mem,
                                    ttm_operation_ctx* ctx);
int ttm_mem_evict_first(ttm_device* bdev, ttm_resource_manager* man, const ttm_place* place,
                        ttm_operation_ctx* ctx, ww_acquire_ctx* ticket);
void ttm_bo_move_to_lru_tail(ttm_buffer_object* bo, ttm_resource* mem, ttm_lru_bulk_move* bulk);
void ttm_bo_bulk_move_lru_tail(ttm_lru_bulk_move* bulk);
inline void ttm_bo_move_to_lru_tail_unlocked(ttm_buffer_object* bo) {
  spin_lock(&bo->bdev->lru_lock);
  ttm_bo_move_to_lru_tail(bo, bo->resource, nullptr);
  spin_unlock(&bo->bdev->lru_lock);
}
int ttm_bo_wait_idle(ttm_buffer_object* bo, bool interruptible, bool no_wait);
bool ttm_bo_eviction_valuable(ttm_buffer_object* bo, const ttm_place* place);
void ttm_bo_unmap_virtual(ttm_buffer_object* bo);
int ttm_bo_swapout(ttm_buffer_object* bo, ttm_operation_ctx* ctx, gfp_t gfp_flags);
bool ttm_bo_delayed_delete(ttm_device* bdev, bool remove_all);
void ttm_bo_tt_destroy(ttm_buffer_object* bo);

// Reserving: the reservation lock with a ticket or none; -4 reads -512.
[[nodiscard]] inline int ttm_bo_reserve(ttm_buffer_object* bo, bool interruptible, bool no_wait,
                                        ww_acquire_ctx* ticket) {
  int ret = 0;
  if (no_wait) {
    if (ticket) return -16;
    return dma_resv_trylock(bo->base.resv) ? 0 : -16;
  }
  ret = interruptible ? dma_resv_lock_interruptible(bo->base.resv, ticket) : dma_resv_lock(bo->base.resv, ticket);
  return ret == -4 ? -512 : ret;
}
inline void ttm_bo_unreserve(ttm_buffer_object* bo) {
  ttm_bo_move_to_lru_tail_unlocked(bo);
  dma_resv_unlock(bo->base.resv);
}
inline void ttm_bo_pin(ttm_buffer_object* bo) {
  spin_lock(&bo->bdev->lru_lock);
  ++bo->pin_count;
  ttm_bo_move_to_lru_tail(bo, bo->resource, nullptr);
  spin_unlock(&bo->bdev->lru_lock);
}
inline void ttm_bo_unpin(ttm_buffer_object* bo) {
  spin_lock(&bo->bdev->lru_lock);
  if (bo->pin_count) --bo->pin_count;
  ttm_bo_move_to_lru_tail(bo, bo->resource, nullptr);
  spin_unlock(&bo->bdev->lru_lock);
}

// ---- Kernel mappings, copies and move finishers ----------------------------

enum ttm_bo_kmap_type : u32 {
  ttm_bo_map_iomap = 0x80 | 1,
  ttm_bo_map_vmap = 2,
  ttm_bo_map_kmap = 3,
  ttm_bo_map_premapped = 0x80 | 4,
};
inline constexpr u32 TTM_BO_MAP_IOMEM_MASK = 0x80;

struct ttm_bo_kmap_obj {
  void* virtual_;
  page* page_;
  u32 bo_kmap_type;
  ttm_buffer_object* bo;
};
inline void* ttm_kmap_obj_virtual(ttm_bo_kmap_obj* map, bool* is_iomem) {
  *is_iomem = map->bo_kmap_type & TTM_BO_MAP_IOMEM_MASK;
  return map->virtual_;
}

struct ttm_kmap_iter;
struct ttm_kmap_iter_ops {
  void (*map_local)(ttm_kmap_iter* iter, dma_buf_map* dmap, unsigned long i);
  void (*unmap_local)(ttm_kmap_iter* iter, dma_buf_map* dmap);  // or none
  bool maps_tt;
};
struct ttm_kmap_iter {
  const ttm_kmap_iter_ops* ops;
};
struct ttm_kmap_iter_tt {
  ttm_kmap_iter base;
  ttm_tt* tt;
  pgprot_t prot;
};
struct ttm_kmap_iter_linear_io {
  ttm_kmap_iter base;
  dma_buf_map dmap;
  bool needs_unmap;
};
// Device memory described by a scatter-gather table inside an I/O mapping.
struct ttm_kmap_iter_iomap {
  ttm_kmap_iter base;
  void* iomap_base;  // the I/O mapping's kernel address
  sg_table* st;
  dma_addr_t start;
  struct {
    void* sg;  // the cached segment
    unsigned long i;
    unsigned long end;
    unsigned long offs;
  } cache;
};

[[nodiscard]] int ttm_mem_io_reserve(ttm_device* bdev, ttm_resource* mem);
void ttm_mem_io_free(ttm_device* bdev, ttm_resource* mem);
[[nodiscard]] int ttm_bo_kmap(ttm_buffer_object* bo, unsigned long start_page, unsigned long num_pages,
                              ttm_bo_kmap_obj* map);
void ttm_bo_kunmap(ttm_bo_kmap_obj* map);
[[nodiscard]] int ttm_bo_vmap(ttm_buffer_object* bo, dma_buf_map* map);
void ttm_bo_vunmap(ttm_buffer_object* bo, dma_buf_map* map);
pgprot_t ttm_prot_from_caching(ttm_caching caching, pgprot_t tmp);
pgprot_t ttm_io_prot(ttm_buffer_object* bo, ttm_resource* res, pgprot_t tmp);
ttm_kmap_iter* ttm_kmap_iter_tt_init(ttm_kmap_iter_tt* iter_tt, ttm_tt* tt);
ttm_kmap_iter* ttm_kmap_iter_linear_io_init(ttm_kmap_iter_linear_io* iter_io, ttm_device* bdev, ttm_resource* mem);
void ttm_kmap_iter_linear_io_fini(ttm_kmap_iter_linear_io* iter_io, ttm_device* bdev, ttm_resource* mem);
ttm_kmap_iter* ttm_kmap_iter_iomap_init(ttm_kmap_iter_iomap* iter_io, void* iomap_base, sg_table* st,
                                        dma_addr_t start);
void ttm_move_memcpy(ttm_buffer_object* bo, u32 num_pages, ttm_kmap_iter* dst_iter, ttm_kmap_iter* src_iter);
[[nodiscard]] int ttm_bo_move_memcpy(ttm_buffer_object* bo, ttm_operation_ctx* ctx, ttm_resource* new_mem);
[[nodiscard]] int ttm_bo_move_accel_cleanup(ttm_buffer_object* bo, dma_fence* fence, bool evict, bool pipeline,
                                            ttm_resource* new_mem);
[[nodiscard]] int ttm_bo_pipeline_gutting(ttm_buffer_object* bo);
// Moves without copying (the old store holds nothing the new one needs).
void ttm_bo_move_null(ttm_buffer_object* bo, ttm_resource* new_mem);

// ---- User mappings and CPU faults ------------------------------------------

extern const vm_operations_struct ttm_bo_vm_ops;
[[nodiscard]] int ttm_bo_mmap_obj(vm_area_struct* vma, ttm_buffer_object* bo);
int ttm_bo_vm_reserve(ttm_buffer_object* bo, vm_fault* vmf);
int ttm_bo_vm_fault_reserved(vm_fault* vmf, pgprot_t prot, unsigned long num_prefault);
int ttm_bo_vm_dummy_page(vm_fault* vmf, pgprot_t prot);
int ttm_bo_vm_fault(vm_fault* vmf);
void ttm_bo_vm_open(vm_area_struct* vma);
void ttm_bo_vm_close(vm_area_struct* vma);
int ttm_bo_vm_access(vm_area_struct* vma, unsigned long addr, void* buf, int len, int write);
// The page-frame insertion the fault path uses: the port layer's, or a
// test's stand-in that records what would be mapped.
using ttm_insert_pfn_fn = int (*)(vm_area_struct* vma, unsigned long addr, unsigned long pfn, u32 prot);
extern ttm_insert_pfn_fn ttm_vm_insert_pfn;

}  // namespace orv
