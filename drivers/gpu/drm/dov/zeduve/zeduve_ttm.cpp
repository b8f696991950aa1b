// The driver's side of the buffer-object memory manager: the hook table
// (page arrays, GART binding, moves with the CPU fallback, eviction, CPU
// access to VRAM), the GART range of a GTT buffer, the entry flags of a
// buffer's pages, and the memory manager's start-up with its VRAM
// reservations and its teardown.
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gem.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_res_cursor.h"
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/drm/ttm/ttm_tt.h"
#include "include/drm/drm_prime.h"
#include "include/kernel/dma-buf.h"
#include "include/kernel/dma-mapping.h"
#include "include/kernel/mm.h"
#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "runtime/os/layout.h"
#include "runtime/os/orvaleos.h"

namespace orv {

// Cap on CPU-visible VRAM in megabytes. Zero, a negative value or one above the real visible size
// changes nothing; 256 gives 256 << 20 = 0x10000000 bytes in zeduve_ttm_init.
constinit int zeduve_vis_vramlimit = 0;

namespace {

using ull = unsigned long long;
constexpr u64 kPage = 4096;
constexpr u64 kInvalid = ZEDUVE_BO_INVALID_OFFSET;
// Bits 57 and 58 of a page entry, which zeduve_ttm_gart_bind strips from the pages behind the
// first of a CP_MQD_GFX9 buffer.
constexpr u64 kMtypeMask = 3ull << 57;

// Valid only for arrays made by zeduve_ttm_tt_create, which embeds the ttm_tt in the larger
// record.
zeduve_ttm_tt* to_ztt(ttm_tt* ttm) { return container_of(ttm, zeduve_ttm_tt, ttm); }

// ---- Page arrays ----------------------------------------------------------------

ttm_tt* zeduve_ttm_tt_create(ttm_buffer_object* bo, u32 page_flags) {
  auto* gtt = static_cast<zeduve_ttm_tt*>(kzalloc(sizeof(zeduve_ttm_tt), GFP_KERNEL));
  if (!gtt) return nullptr;
  gtt->gobj = &bo->base;
  // Zero would be a real GART offset, so "no address" needs its own value; the unbind tests for
  // it. The other fields start at zero, which reads as unbound and not a user pointer.
  gtt->offset = kInvalid;
  const ttm_caching caching =
      zeduve_bo_is_zeduve_bo(bo) && (ttm_to_zeduve_bo(bo)->flags & ZEDUVE_GEM_CREATE_CPU_GTT_USWC)
          ? ttm_write_combined
          : ttm_cached;
  if (ttm_sg_tt_init(&gtt->ttm, bo, page_flags, caching)) {
    kfree(gtt);
    return nullptr;
  }
  return &gtt->ttm;
}

// A zero address can mark an ordinary array because zeduve_ttm_tt_set_userptr refuses addresses in
// the first page.
bool is_userptr(ttm_tt* ttm) { return ttm && container_of(ttm, zeduve_ttm_tt, ttm)->userptr != 0; }

int zeduve_ttm_tt_populate(ttm_device* bdev, ttm_tt* ttm, ttm_operation_ctx* ctx) {
  // A user-pointer array's pages are the process's: it gets only the
  // record of the scatter table its bind fills.
  if (is_userptr(ttm)) {
    ttm->sg = static_cast<sg_table*>(kzalloc(sizeof(sg_table), GFP_KERNEL));
    return ttm->sg ? 0 : -ENOMEM;
  }
  // Imported pages belong to their exporter and arrive through the scatter table at bind time. The
  // user-pointer test has to come first, since those arrays carry the EXTERNAL flag as well.
  if (ttm->page_flags & TTM_TT_FLAG_EXTERNAL) return 0;
  return ttm_pool_alloc(&bdev->pool, ttm, ctx);
}

void zeduve_ttm_tt_unpopulate(ttm_device* bdev, ttm_tt* ttm) {
  if (is_userptr(ttm)) {
    // Only the list is emptied. zeduve_ttm_tt_get_user_pages takes no page references, so there
    // are none to drop.
    zeduve_ttm_tt_set_user_pages(ttm, nullptr);
    kfree(ttm->sg);
    ttm->sg = nullptr;
    return;
  }
  if (ttm->page_flags & TTM_TT_FLAG_EXTERNAL) return;
  ttm_pool_free(&bdev->pool, ttm);
}

// Mapping and unmapping must name the same DMA direction, so both take it from here. A read-only
// buffer is only read by the device.
dma_data_direction userptr_direction(const zeduve_ttm_tt* gtt) {
  return (gtt->userflags & ZEDUVE_GEM_USERPTR_READONLY) ? DMA_TO_DEVICE : DMA_BIDIRECTIONAL;
}

// Maps the pages of a user-pointer array for the GPU: a scatter table over
// the page list (contiguous pages merged), mapped for DMA, turned into the
// DMA-address array.  An array whose pages were never looked up fails too.
int tt_pin_userptr(ttm_device* bdev, ttm_tt* ttm) {
  zeduve_ttm_tt* gtt = to_ztt(ttm);
  zeduve_device* adev = zeduve_ttm_adev(bdev);
  int r = -EFAULT;
  if (!ttm->sg || !ttm->pages) goto fail;
  for (u32 i = 0; i < ttm->num_pages; ++i)
    if (!ttm->pages[i]) goto fail;
  // The largest segment is 0xFFFFFFFF & ~0xFFF = 0xFFFFF000 bytes, the greatest 32-bit length that
  // is still a whole number of pages, so merged runs break only at page borders.
  r = sg_alloc_table_from_pages(ttm->sg, ttm->pages, ttm->num_pages, 0, u64{ttm->num_pages} << 12,
                                0xFFFFFFFFu & ~0xFFFu, GFP_KERNEL);
  if (r) goto fail;
  r = dma_map_sgtable(adev->dev, ttm->sg, userptr_direction(gtt), 0);
  if (r) goto release_sg;
  if (drm_prime_sg_to_dma_addr_array(ttm->sg, ttm->dma_address, static_cast<int>(ttm->num_pages))) {
    r = -EINVAL;
    // Undone in reverse: the DMA mapping goes while the table still describes it, then release_sg
    // frees the table. The sg_table record itself stays for the unpopulate to free.
    dma_unmap_sgtable(adev->dev, ttm->sg, userptr_direction(gtt), 0);
    goto release_sg;
  }
  return 0;
release_sg:
  sg_free_table(ttm->sg);
fail:
  DRM_ERROR("failed to pin userptr\n");
  return r;
}

void tt_unpin_userptr(ttm_device* bdev, ttm_tt* ttm) {
  zeduve_ttm_tt* gtt = to_ztt(ttm);
  // Populate allocates a zeroed record, so sgl stays null until the pin fills it. An array that
  // was populated but never pinned has nothing to unmap.
  if (!ttm->sg || !ttm->sg->sgl) return;
  dma_unmap_sgtable(zeduve_ttm_adev(bdev)->dev, ttm->sg, userptr_direction(gtt), 0);
  sg_free_table(ttm->sg);
}

dma_buf_attachment* import_attach_of(const zeduve_ttm_tt* gtt) {
  return gtt->gobj ? static_cast<dma_buf_attachment*>(gtt->gobj->import_attach) : nullptr;
}

void zeduve_ttm_backend_unbind(ttm_device* bdev, ttm_tt* ttm) {
  zeduve_device* adev = zeduve_ttm_adev(bdev);
  zeduve_ttm_tt* gtt = to_ztt(ttm);
  // The DMA mappings are undone before the bound test because backend_bind can map pages without
  // giving them a GART address, and such an array has bound still false.
  if (is_userptr(ttm)) {
    tt_unpin_userptr(bdev, ttm);
  } else if (ttm->sg && (ttm->page_flags & TTM_TT_FLAG_EXTERNAL) && import_attach_of(gtt)) {
    // The imported pages go back to their exporter.
    dma_buf_unmap_attachment(import_attach_of(gtt), ttm->sg, DMA_BIDIRECTIONAL);
    ttm->sg = nullptr;
  }
  if (!gtt->bound) return;
  // Device teardown switched the GART off before the software teardown frees
  // the buffers; its table goes with the memory controller, and nothing
  // translates through it any more: there is no entry to clear.
  if (adev->shutdown && !adev->gart.ready) {
    gtt->bound = false;
    return;
  }
  if (gtt->offset != kInvalid) {
    const int r = zeduve_gart_unbind(adev, gtt->offset, ttm->num_pages);
    if (r) DRM_ERROR("failed to unbind %u pages at 0x%08llX\n", ttm->num_pages, ull{gtt->offset});
  }
  gtt->bound = false;
}

void zeduve_ttm_backend_destroy(ttm_device* bdev, ttm_tt* ttm) {
  // The unbind comes first because it needs the page count and scatter table that the later calls
  // tear down. The record is freed last, as ttm lives inside it.
  zeduve_ttm_backend_unbind(bdev, ttm);
  ttm_tt_destroy_common(bdev, ttm);
  to_ztt(ttm)->usertask = nullptr;
  ttm_tt_fini(ttm);
  kfree(to_ztt(ttm));
}

// ---- GART binding -------------------------------------------------------------------

int zeduve_ttm_gart_bind(zeduve_device* adev, ttm_buffer_object* tbo, u64 flags) {
  zeduve_ttm_tt* gtt = to_ztt(tbo->ttm);
  zeduve_bo* abo = zeduve_bo_is_zeduve_bo(tbo) ? ttm_to_zeduve_bo(tbo) : nullptr;
  int r;
  if (abo && (abo->flags & ZEDUVE_GEM_CREATE_ENCRYPTED)) flags |= ZEDUVE_PTE_TMZ;
  // The first page keeps the memory type given in the flags, the rest lose it. Three pages at
  // offset 0x10000 become one bind at 0x10000 with the full flags and one of two pages at 0x11000
  // with bits 57 and 58 cleared.
  if (abo && (abo->flags & ZEDUVE_GEM_CREATE_CP_MQD_GFX9)) {
    r = zeduve_gart_bind(adev, gtt->offset, 1, gtt->ttm.dma_address, flags);
    if (!r && gtt->ttm.num_pages > 1)
      r = zeduve_gart_bind(adev, gtt->offset + kPage, gtt->ttm.num_pages - 1, &gtt->ttm.dma_address[1],
                           flags & ~kMtypeMask);
  } else {
    r = zeduve_gart_bind(adev, gtt->offset, gtt->ttm.num_pages, gtt->ttm.dma_address, flags);
  }
  if (r) DRM_ERROR("failed to bind %u pages at 0x%08llX\n", gtt->ttm.num_pages, ull{gtt->offset});
  gtt->bound = true;
  return r;
}

// Gives an array its DMA addresses and, when the resource has a place in the GART, its entries
// there. Success therefore does not imply a GART address: gtt->offset may still be kInvalid, and
// zeduve_ttm_alloc_gart supplies one later on demand.
int backend_bind(ttm_device* bdev, ttm_tt* ttm, ttm_resource* res) {
  zeduve_device* adev = zeduve_ttm_adev(bdev);
  zeduve_ttm_tt* gtt = to_ztt(ttm);
  int r;
  if (!res) return -EINVAL;
  // A second bind is a no-op, so a caller that wants a new place must unbind first, as
  // zeduve_bo_move does.
  if (gtt->bound) return 0;
  if (is_userptr(ttm)) {
    r = tt_pin_userptr(bdev, ttm);
    if (r) return r;
  } else if (ttm->page_flags & TTM_TT_FLAG_EXTERNAL) {
    // An imported buffer: the exporter's scatter table, mapped once.
    if (!ttm->sg) {
      dma_buf_attachment* attach = import_attach_of(gtt);
      if (!attach) return -EINVAL;
      sg_table* sgt = dma_buf_map_attachment(attach, DMA_BIDIRECTIONAL);
      if (IS_ERR(sgt)) return static_cast<int>(PTR_ERR(sgt));
      ttm->sg = sgt;
    }
    if (drm_prime_sg_to_dma_addr_array(ttm->sg, ttm->dma_address, static_cast<int>(ttm->num_pages)))
      return -EINVAL;
  }
  if (!ttm->num_pages)
    WARN(1, "nothing to bind %u pages for mreg %p back %p!\n", ttm->num_pages, static_cast<void*>(res),
         static_cast<void*>(ttm));
  // These heaps hold on-chip resources with no system pages behind them to enter in the GART.
  if (res->mem_type == ZEDUVE_PL_GDS || res->mem_type == ZEDUVE_PL_GWS || res->mem_type == ZEDUVE_PL_OA)
    return -EINVAL;
  // The pages are mapped for DMA by now, which is enough for a buffer that needs no GART address.
  if (res->mem_type != TTM_PL_TT || !zeduve_gtt_mgr_has_gart_addr(res)) {
    gtt->offset = kInvalid;
    return 0;
  }
  const u64 flags = zeduve_ttm_tt_pte_flags(adev, ttm, res);
  // The resource counts in pages and the GART in bytes: start 0x200 becomes offset 0x200000.
  gtt->offset = u64{res->start} * kPage;
  // gobj points at the base member of the buffer, as set in zeduve_ttm_tt_create, so the buffer
  // can be recovered from it.
  ttm_buffer_object* tbo = container_of(gtt->gobj, ttm_buffer_object, base);
  return zeduve_ttm_gart_bind(adev, tbo, flags);
}

// ---- Eviction ---------------------------------------------------------------------------

bool zeduve_ttm_bo_eviction_valuable(ttm_buffer_object* bo, const ttm_place* place) {
  const ttm_resource* res = bo->resource;
  // A page table goes only when its VM lets it (never while an update runs).
  if (bo->type == ttm_bo_type_kernel && zeduve_bo_is_zeduve_bo(bo) && !zeduve_vm_evictable(ttm_to_zeduve_bo(bo)))
    return false;
  if (!res) return ttm_bo_eviction_valuable(bo, place);
  switch (res->mem_type) {
    case TTM_PL_SYSTEM: return true;
    case ZEDUVE_PL_PREEMPT: return false;
    case TTM_PL_TT:
      // Encrypted buffers in GTT are never offered for eviction.
      return !(zeduve_bo_is_zeduve_bo(bo) && (ttm_to_zeduve_bo(bo)->flags & ZEDUVE_GEM_CREATE_ENCRYPTED));
    case TTM_PL_VRAM: {
      zeduve_res_cursor cur;
      // A VRAM buffer may lie in several blocks, so each is compared with the wanted range;
      // evicting helps if just one of them overlaps.
      zeduve_res_first(bo->resource, 0, u64{res->num_pages} * kPage, &cur);
      while (cur.remaining) {
        const u64 s = cur.start / kPage, e = (cur.start + cur.size) / kPage;
        // Page ranges are half-open and lpfn 0 means no upper limit. A block of pages 100 to 199
        // has s = 100 and e = 200: a place starting at page 200 misses it, while one from 150 with
        // lpfn 0 overlaps.
        if (place->fpfn < e && (!place->lpfn || place->lpfn > s)) return true;
        zeduve_res_next(&cur, cur.size);
      }
      return false;
    }
    default: return ttm_bo_eviction_valuable(bo, place);
  }
}

void zeduve_evict_flags(ttm_buffer_object* bo, ttm_placement* placement) {
  // Static because the placement returns pointers to it, which must outlive this call.
  static constexpr ttm_place sys = {0, 0, TTM_PL_SYSTEM, 0};
  const ttm_resource* res = bo->resource;
  // The empty placement assigned here names no destination at all for imported buffers and the
  // on-chip heaps.
  if (bo->type == ttm_bo_type_sg || (res && (res->mem_type == ZEDUVE_PL_GDS || res->mem_type == ZEDUVE_PL_GWS ||
                                              res->mem_type == ZEDUVE_PL_OA))) {
    *placement = {0, nullptr, 0, nullptr};
    return;
  }
  if (!zeduve_bo_is_zeduve_bo(bo)) {
    *placement = {1, &sys, 1, &sys};
    return;
  }
  zeduve_bo* abo = ttm_to_zeduve_bo(bo);
  zeduve_device* adev = zeduve_ttm_adev(bo->bdev);
  if (res && res->mem_type == TTM_PL_VRAM) {
    // Without the copy engine a move out of VRAM is done by the CPU, so the buffer goes straight
    // to system memory.
    if (!adev->mman.buffer_funcs_enabled) {
      zeduve_bo_placement_from_domain(abo, ZEDUVE_GEM_DOMAIN_CPU);
    } else if (adev->gmc.visible_vram_size < adev->gmc.reported_vram_size &&
               !(abo->flags & ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED) && zeduve_bo_in_cpu_visible_vram(abo)) {
      zeduve_bo_placement_from_domain(abo, ZEDUVE_GEM_DOMAIN_VRAM | ZEDUVE_GEM_DOMAIN_GTT | ZEDUVE_GEM_DOMAIN_CPU);
      for (u32 i = 0; i < abo->placement.num_placement; ++i) {
        if (abo->placements[i].mem_type != TTM_PL_VRAM) continue;
        // The VRAM place now starts behind the visible part: 256 MB visible gives first page
        // 0x10000000 / 4096 = 65536, and lpfn 0 leaves the end open.
        abo->placements[i].fpfn = static_cast<u32>(adev->gmc.visible_vram_size / kPage);
        abo->placements[i].lpfn = 0;
        // The busy list: the GTT place alone.
        for (u32 j = 0; j < abo->placement.num_placement; ++j)
          if (abo->placements[j].mem_type == TTM_PL_TT) {
            // The busy list is what may be used when evicting others is needed. Leaving VRAM out
            // of it keeps one eviction from pushing out further VRAM buffers.
            abo->placement.busy_placement = &abo->placements[j];
            abo->placement.num_busy_placement = 1;
          }
      }
    } else {
      zeduve_bo_placement_from_domain(abo, ZEDUVE_GEM_DOMAIN_GTT | ZEDUVE_GEM_DOMAIN_CPU);
    }
  } else {
    // Whatever was not in VRAM, GTT included, goes to system memory.
    zeduve_bo_placement_from_domain(abo, ZEDUVE_GEM_DOMAIN_CPU);
  }
  *placement = abo->placement;
}

// ---- Moves --------------------------------------------------------------------------------

bool is_gtt_like(u32 t) { return t == TTM_PL_TT || t == ZEDUVE_PL_PREEMPT; }
bool is_onchip(u32 t) { return t == ZEDUVE_PL_GDS || t == ZEDUVE_PL_GWS || t == ZEDUVE_PL_OA; }

// Changes only the bookkeeping and copies no bytes, so it fits moves where the data stays in the
// same pages or has no meaning outside its heap.
void assign(ttm_buffer_object* bo, ttm_resource* new_mem) { ttm_bo_move_null(bo, new_mem); }

// A move by the copy engine: the whole new size from the old resource to the
// new one, the old VRAM poisoned when the buffer asks for it, and the
// memory manager's clean-up behind the fence.  On an error the fence so far
// is waited for and the error returned (the caller tries the CPU).
int move_blit(ttm_buffer_object* bo, bool evict, ttm_resource* new_mem, ttm_resource* old_mem) {
  zeduve_device* adev = zeduve_ttm_adev(bo->bdev);
  zeduve_bo* abo = zeduve_bo_is_zeduve_bo(bo) ? ttm_to_zeduve_bo(bo) : nullptr;
  const zeduve_copy_mem src = {bo, old_mem, 0};
  const zeduve_copy_mem dst = {bo, new_mem, 0};
  dma_fence* fence = nullptr;
  int r = zeduve_ttm_copy_mem_to_mem(adev, &src, &dst, u64{new_mem->num_pages} * kPage,
                                     abo && (abo->flags & ZEDUVE_GEM_CREATE_ENCRYPTED), bo->base.resv, &fence);
  if (r) goto error;
  if (abo && old_mem->mem_type == TTM_PL_VRAM && (abo->flags & ZEDUVE_GEM_CREATE_VRAM_WIPE_ON_RELEASE)) {
    dma_fence* wipe = nullptr;
    // bo->resource is still the old one at this point, so the fill lands in the memory being left
    // and not in the new copy.
    r = zeduve_fill_buffer(abo, ZEDUVE_BO_POISON, nullptr, &wipe);
    if (r) goto error;
    if (wipe) {
      // The wipe was queued behind the copy on the same entity, so its fence covers both and the
      // copy's fence can go.
      dma_fence_put(fence);
      fence = wipe;
    }
  }
  // Kernel buffers, page tables among them, pass evict true and pipeline false: their move is
  // waited for before the new place takes effect. Other buffers may be pipelined behind the fence.
  if (bo->type == ttm_bo_type_kernel) r = ttm_bo_move_accel_cleanup(bo, fence, true, false, new_mem);
  else r = ttm_bo_move_accel_cleanup(bo, fence, evict, true, new_mem);
  dma_fence_put(fence);
  return r;
error:
  // Pieces already queued may still be writing. They must finish before the caller copies the same
  // memory with the CPU, so the wait cannot be interrupted.
  if (fence) (void)dma_fence_wait(fence, false);
  dma_fence_put(fence);
  return r;
}

// Binds the new place if it is GTT-like, then picks the cheapest way: reassigning, asking for a
// stop in GTT, the copy engine, or the CPU. The byte counter and the move notification are reached
// only after success; a multi-hop answer changes neither.
int zeduve_bo_move(ttm_buffer_object* bo, bool evict, ttm_operation_ctx* ctx, ttm_resource* new_mem, ttm_place* hop) {
  zeduve_device* adev = zeduve_ttm_adev(bo->bdev);
  ttm_resource* old = bo->resource;
  int r;
  if (is_gtt_like(new_mem->mem_type)) {
    // From one GTT place to another the old binding has to go first, because backend_bind returns
    // early while gtt->bound is set. The wait keeps the GPU from using entries that are about to
    // vanish.
    if (old && is_gtt_like(old->mem_type) && bo->ttm) {
      r = ttm_bo_wait_idle(bo, ctx->interruptible, ctx->no_wait_gpu);
      if (r) return r;
      zeduve_ttm_backend_unbind(bo->bdev, bo->ttm);
    }
    if (bo->ttm) {
      r = backend_bind(bo->bdev, bo->ttm, new_mem);
      if (r) return r;
    }
  }
  if (WARN_ON_ONCE(bo->pin_count > 0)) return -EINVAL;
  // A buffer without a resource is treated as system memory.
  const u32 old_type = old ? old->mem_type : TTM_PL_SYSTEM;
  const u32 new_type = new_mem->mem_type;
  bool done = false;
  // System and GTT places share the same pages, so entering GTT needs only the binding made above.
  // A buffer with no page array or no old place has no contents to carry over.
  if ((old_type == TTM_PL_SYSTEM && is_gtt_like(new_type)) || (old_type == TTM_PL_SYSTEM && !bo->ttm) || !old) {
    assign(bo, new_mem);
    done = true;
  } else if (is_gtt_like(old_type) && new_type == TTM_PL_SYSTEM) {
    // Jobs may still reach the pages through the GART, so the buffer must be idle before its
    // entries are removed.
    r = ttm_bo_wait_idle(bo, ctx->interruptible, ctx->no_wait_gpu);
    if (r) return r;
    if (bo->ttm) zeduve_ttm_backend_unbind(bo->bdev, bo->ttm);
    assign(bo, new_mem);
    done = true;
  } else if (is_gtt_like(old_type) && is_gtt_like(new_type)) {
    assign(bo, new_mem);
    done = true;
  } else if (is_onchip(old_type) || is_onchip(new_type)) {
    assign(bo, new_mem);
    done = true;
  }
  if (!done) {
    zeduve_bo* abo = zeduve_bo_is_zeduve_bo(bo) ? ttm_to_zeduve_bo(bo) : nullptr;
    // Once a user buffer enters VRAM it no longer insists on the visible part, which lets
    // zeduve_evict_flags shift it to the invisible part later.
    if (abo && bo->type == ttm_bo_type_device && new_type == TTM_PL_VRAM && old_type != TTM_PL_VRAM)
      abo->flags &= ~ZEDUVE_GEM_CREATE_CPU_ACCESS_REQUIRED;
    // The copy engine reaches system pages only through GTT, so a direct move is refused with a
    // temporary stop named in *hop. System to VRAM then comes back as two calls: system to GTT,
    // which only reassigns, and GTT to VRAM, which uses the engine.
    if (adev->mman.buffer_funcs_enabled &&
        ((old_type == TTM_PL_SYSTEM && new_type == TTM_PL_VRAM) ||
         (old_type == TTM_PL_VRAM && new_type == TTM_PL_SYSTEM))) {
      *hop = {0, 0, TTM_PL_TT, TTM_PL_FLAG_TEMPORARY};
      return -EMULTIHOP;
    }
    // A missing engine counts as a failed copy, so both cases share the CPU fallback, which needs
    // both places to be visible to the CPU.
    r = adev->mman.buffer_funcs_enabled ? move_blit(bo, evict, new_mem, old) : -ENODEV;
    if (r && zeduve_res_cpu_visible(adev, old) && zeduve_res_cpu_visible(adev, new_mem)) {
      r = ttm_bo_move_memcpy(bo, ctx, new_mem);
    }
    else if (r)
      printk(KERN_ERR "zeduve: Move buffer fallback to memcpy unavailable\n");
    if (r) return r;
  }
  {
    // Keeps the read, add and write of the counter in one piece against other threads and
    // interrupts on this processor.
    irq_masked masked;
    adev->num_bytes_moved += bo->base.size;
  }
  zeduve_bo_move_notify(bo, evict);
  return 0;
}

void zeduve_bo_delete_mem_notify(ttm_buffer_object* bo) { zeduve_bo_move_notify(bo, false); }

// ---- CPU access to VRAM -----------------------------------------------------------------

int zeduve_ttm_io_mem_reserve(ttm_device* bdev, ttm_resource* mem) {
  zeduve_device* adev = zeduve_ttm_adev(bdev);
  switch (mem->mem_type) {
    // Pages in system memory are mapped by the CPU directly and need no bus address.
    case TTM_PL_SYSTEM:
    case TTM_PL_TT:
    case ZEDUVE_PL_PREEMPT: return 0;
    case TTM_PL_VRAM: {
      const u64 offset = u64{mem->start} * kPage;
      // The whole resource must fit in the visible part. With 256 MB visible, or 65536 pages, 1000
      // pages from page 65000 would end at 66000 and are refused.
      if (offset + u64{mem->num_pages} * kPage > adev->gmc.visible_vram_size) return -EINVAL;
      mem->bus.offset = static_cast<u32>(offset + adev->gmc.aper_base);
      mem->bus.is_iomem = true;
      return 0;
    }
    default: return -EINVAL;
  }
}

unsigned long zeduve_ttm_io_mem_pfn(ttm_buffer_object* bo, unsigned long page_offset) {
  zeduve_device* adev = zeduve_ttm_adev(bo->bdev);
  zeduve_res_cursor cur;
  // Looked up page by page, because neighbouring pages of a buffer may lie in different VRAM
  // blocks.
  zeduve_res_first(bo->resource, u64{page_offset} * kPage, kPage, &cur);
  return static_cast<unsigned long>((adev->gmc.aper_base + cur.start) >> 12);
}

// Copies between buf and VRAM block by block and returns the number of bytes done. The aperture is
// tried first; what it does not take goes through the register window in 32-bit words.
int zeduve_ttm_access_memory(ttm_buffer_object* bo, unsigned long offset, void* buf, int len, int write) {
  zeduve_device* adev = zeduve_ttm_adev(bo->bdev);
  if (!bo->resource || bo->resource->mem_type != TTM_PL_VRAM || len < 0) return -EIO;
  auto* p = static_cast<u8*>(buf);
  zeduve_res_cursor cur;
  zeduve_res_first(bo->resource, offset, static_cast<u64>(len), &cur);
  int ret = 0;
  while (cur.remaining) {
    u64 pos = cur.start;
    u64 size = cur.size;
    // May take fewer bytes than asked, even none; the loop below handles the rest.
    const size_t done = zeduve_device_aper_access(adev, pos, p, static_cast<size_t>(size), write);
    pos += done;
    size -= done;
    p += done;
    ret += static_cast<int>(done);
    while (size) {
      // Odd starts and ends are cut into partial words. Five bytes at 0x1006 become two bytes of
      // the word at 0x1004 (shift 16, mask 0xFFFF0000) and three bytes of the word at 0x1008
      // (shift 0, mask 0x00FFFFFF).
      const u64 aligned = pos & ~u64{3};
      const u32 shift = static_cast<u32>(pos & 3) * 8;
      const u64 bytes = (4 - (pos & 3)) < size ? 4 - (pos & 3) : size;
      u32 word = 0;
      if (shift == 0 && bytes == 4) {
        if (write) {
          memcpy(&word, p, 4);
          zeduve_device_vram_access_mmio(adev, aligned, &word, 4, true);
        } else {
          zeduve_device_vram_access_mmio(adev, aligned, &word, 4, false);
          memcpy(p, &word, 4);
        }
      } else {
        // A partial write has to read the word first, so that the bytes outside the mask keep
        // their values.
        zeduve_device_vram_access_mmio(adev, aligned, &word, 4, false);
        const u32 mask = (bytes == 4 ? 0xFFFFFFFFu : ((1u << (8 * bytes)) - 1)) << shift;
        if (write) {
          u32 v = 0;
          memcpy(&v, p, static_cast<size_t>(bytes));
          word = (word & ~mask) | ((v << shift) & mask);
          zeduve_device_vram_access_mmio(adev, aligned, &word, 4, true);
        } else {
          const u32 v = word >> shift;
          memcpy(p, &v, static_cast<size_t>(bytes));
        }
      }
      pos += bytes;
      size -= bytes;
      p += bytes;
      ret += static_cast<int>(bytes);
    }
    zeduve_res_next(&cur, cur.size);
  }
  return ret;
}

// zeduve_ttm_init hands the address of this table to the memory manager, so it must last as long
// as the device. The two null hooks are optional.
constexpr ttm_device_funcs zeduve_bo_driver = {
    .ttm_tt_create = zeduve_ttm_tt_create,
    .ttm_tt_populate = zeduve_ttm_tt_populate,
    .ttm_tt_unpopulate = zeduve_ttm_tt_unpopulate,
    .ttm_tt_destroy = zeduve_ttm_backend_destroy,
    .eviction_valuable = zeduve_ttm_bo_eviction_valuable,
    .evict_flags = zeduve_evict_flags,
    .move = zeduve_bo_move,
    .delete_mem_notify = zeduve_bo_delete_mem_notify,
    .swap_notify = nullptr,
    .io_mem_reserve = zeduve_ttm_io_mem_reserve,
    .io_mem_free = nullptr,
    .io_mem_pfn = zeduve_ttm_io_mem_pfn,
    .access_memory = zeduve_ttm_access_memory,
    .del_from_lru_notify = zeduve_vm_del_from_lru_notify,
    .release_notify = zeduve_bo_release_notify,
};

}  // namespace

const ttm_device_funcs* zeduve_ttm_funcs() { return &zeduve_bo_driver; }

// ---- Helpers -------------------------------------------------------------------------------

bool zeduve_res_cpu_visible(zeduve_device* adev, const ttm_resource* res) {
  // Decides whether zeduve_bo_move may fall back to the CPU; preemptible and on-chip places answer
  // false.
  if (!res) return false;
  switch (res->mem_type) {
    case TTM_PL_SYSTEM:
    case TTM_PL_TT: return true;
    case TTM_PL_VRAM: {
      if (!(res->placement & TTM_PL_FLAG_CONTIGUOUS)) {
        // One node is contiguous whatever the place asked.
        const drm_mm_node* n = zeduve_vram_nodes(const_cast<ttm_resource*>(res));
        // start describes only the first block, so the end computed below is right only if that
        // block holds the whole resource.
        if (n->size < res->num_pages) return false;
      }
      return (u64{res->start} + res->num_pages) * kPage <= adev->gmc.visible_vram_size;
    }
    default: return false;
  }
}

// Start of a memory type in the GPU's address space, to which the copy and fill code adds the
// offset within the type. Types without such a range give 0.
u64 zeduve_ttm_domain_start(zeduve_device* adev, u32 type) {
  switch (type) {
    case TTM_PL_TT: return adev->gmc.gart_start;
    case TTM_PL_VRAM: return adev->gmc.vram_start;
    default: return 0;
  }
}

u64 zeduve_ttm_tt_pde_flags(ttm_tt* ttm, ttm_resource* mem) {
  u64 flags = 0;
  if (mem && mem->mem_type != TTM_PL_SYSTEM) flags |= ZEDUVE_PTE_VALID;
  if (mem && is_gtt_like(mem->mem_type)) {
    flags |= ZEDUVE_PTE_SYSTEM;
    // Snooping is needed only where the CPU may hold the data in its caches; write-combined pages
    // go without it.
    if (ttm && ttm->caching == ttm_cached) flags |= ZEDUVE_PTE_SNOOPED;
  }
  if (mem && mem->mem_type == TTM_PL_VRAM && mem->bus.caching == ttm_cached) flags |= ZEDUVE_PTE_SNOOPED;
  return flags;
}

u64 zeduve_ttm_tt_pte_flags(zeduve_device* adev, ttm_tt* ttm, ttm_resource* mem) {
  u64 flags = zeduve_ttm_tt_pde_flags(ttm, mem);
  flags |= adev->gart.gart_pte_flags;
  flags |= ZEDUVE_PTE_READABLE;
  // Bit 0 of the user flags withholds write permission. Buffers without a page array, such as
  // those in VRAM, are writeable.
  if (!ttm || !(to_ztt(ttm)->userflags & 1)) flags |= ZEDUVE_PTE_WRITEABLE;
  return flags;
}

// Gives a GTT buffer an address in the GART if it has none yet. The buffer's old resource stays in
// place until the new one is bound, so each failure return leaves it with the resource it had.
int zeduve_ttm_alloc_gart(ttm_buffer_object* bo) {
  zeduve_device* adev = zeduve_ttm_adev(bo->bdev);
  ttm_operation_ctx ctx = {};
  if (!bo->resource || bo->resource->start != kInvalid) return 0;
  // An address in the AGP range needs no GART entries, so it is tried before space is taken from
  // the table.
  const u64 addr = zeduve_gmc_agp_offset(bo);
  if (addr != ZEDUVE_BO_INVALID_OFFSET) {
    bo->resource->start = static_cast<u32>(addr / kPage);
    return 0;
  }
  // The GTT heap may be larger than the table, so the search is limited to pages the table can
  // map: a 512 MB GART gives lpfn 131072.
  ttm_place place = {0, static_cast<u32>(adev->gmc.gart_size / kPage), TTM_PL_TT, bo->resource->placement};
  ttm_placement placement = {1, &place, 1, &place};
  ttm_resource* tmp = nullptr;
  int r = ttm_bo_find_space(bo, &placement, &tmp, &ctx);
  if (r) return r;
  zeduve_ttm_tt* gtt = bo->ttm ? to_ztt(bo->ttm) : nullptr;
  if (gtt) {
    // The entries are built from the DMA addresses, which exist only once the array has pages.
    if (!ttm_tt_is_populated(bo->ttm)) {
      r = ttm_tt_populate(bo->bdev, bo->ttm, &ctx);
      if (r) {
        ttm_resource_free(bo, &tmp);
        return r;
      }
    }
    const u64 flags = zeduve_ttm_tt_pte_flags(adev, bo->ttm, tmp);
    gtt->offset = u64{tmp->start} * kPage;
    // The array moves to the new offset, so an earlier bound state no longer describes it; the
    // bind sets it again.
    gtt->bound = false;
    r = zeduve_ttm_gart_bind(adev, bo, flags);
    if (r) {
      ttm_resource_free(bo, &tmp);
      return r;
    }
  }
  // The GPU may have cached what these entries held before, so the flush comes after they are
  // written and before the new address is visible in bo->resource.
  zeduve_gart_invalidate_tlb(adev);
  ttm_resource_free(bo, &bo->resource);
  bo->resource = tmp;
  return 0;
}

// Writes the entries once more from the DMA addresses and offset already held; it allocates
// nothing and maps no page anew. Buffers without a page array have no entries to restore.
int zeduve_ttm_recover_gart(ttm_buffer_object* tbo) {
  if (!tbo->ttm) return 0;
  zeduve_device* adev = zeduve_ttm_adev(tbo->bdev);
  const u64 flags = zeduve_ttm_tt_pte_flags(adev, tbo->ttm, tbo->resource);
  return zeduve_ttm_gart_bind(adev, tbo, flags);
}

int zeduve_ttm_evict_resources(zeduve_device* adev, int mem_type) {
  // Relies on the memory types from GTT to OA being numbered in one run; system memory lies
  // outside it and is refused. A type in range without a manager counts as already empty.
  if (mem_type < static_cast<int>(TTM_PL_TT) || mem_type > static_cast<int>(ZEDUVE_PL_OA)) {
    DRM_ERROR("Trying to evict invalid memory type\n");
    return -EINVAL;
  }
  ttm_resource_manager* man = ttm_manager_type(&adev->mman.bdev, static_cast<u32>(mem_type));
  return man ? ttm_resource_manager_evict_all(&adev->mman.bdev, man) : 0;
}

void* zeduve_ttm_tt_user_mm(zeduve_bo* bo) { return bo->user_mm; }

// ---- User pointers -----------------------------------------------------------------------

int zeduve_ttm_tt_set_userptr(ttm_buffer_object* bo, u64 addr, u32 flags) {
  // The range is a program's: it must lie wholly in user memory.
  const u64 size = u64{bo->base.size};
  // Comparing the size with the space left, not addr + size with the top, cannot overflow.
  // Refusing the first page also keeps 0 free as the mark of an ordinary array.
  if (addr < layout::kPageSize || addr >= layout::kUserTop || size > layout::kUserTop - addr) return -EFAULT;
  if (!bo->ttm) {
    bo->ttm = zeduve_ttm_tt_create(bo, 0);
    if (!bo->ttm) return -ENOMEM;
  }
  zeduve_ttm_tt* gtt = to_ztt(bo->ttm);
  // Keeps the page pool away from this array. The page hooks here test for a user pointer before
  // they look at this flag, which imported buffers also carry.
  bo->ttm->page_flags |= TTM_TT_FLAG_EXTERNAL;
  gtt->userptr = addr;
  gtt->userflags = flags;
  // The owner is the calling process, named by its id: an ended thread's
  // task record does not outlive its slot.
  gtt->usertask = zeduve_current_mm();
  if (zeduve_bo_is_zeduve_bo(bo)) ttm_to_zeduve_bo(bo)->user_mm = gtt->usertask;
  return 0;
}

void* zeduve_ttm_tt_array_user_mm(ttm_tt* ttm) { return is_userptr(ttm) ? to_ztt(ttm)->usertask : nullptr; }

int zeduve_ttm_tt_get_user_pages(zeduve_bo* bo, page** pages) {
  ttm_tt* ttm = bo->tbo.ttm;
  if (!is_userptr(ttm)) return -EINVAL;
  zeduve_ttm_tt* gtt = to_ztt(ttm);
  // The address means something only in the address space of the process that registered it, so
  // another caller gets -EPERM.
  if (gtt->usertask != zeduve_current_mm()) return -EPERM;
  // Every page must be present and open to user code, and writeable too unless the buffer was
  // registered read-only.
  const u32 need = os::kPagePresent | os::kPageUser |
                   ((gtt->userflags & ZEDUVE_GEM_USERPTR_READONLY) ? 0u : os::kPageWritable);
  // Checked and looked up with interrupts masked: on one processor no other
  // thread of the program unmaps a page in between.
  irq_masked masked;
  // The first pass only checks, so on -EFAULT the caller's array is untouched. The second pass
  // fills it under the same interrupt mask, which lasts until return.
  for (u32 i = 0; i < ttm->num_pages; ++i) {
    const u32 e = GetPgAddr(reinterpret_cast<const void*>(static_cast<uintptr_t>(gtt->userptr + u64{i} * kPage)));
    if ((e & need) != need) return -EFAULT;
  }
  for (u32 i = 0; i < ttm->num_pages; ++i) {
    const u32 e = GetPgAddr(reinterpret_cast<const void*>(static_cast<uintptr_t>(gtt->userptr + u64{i} * kPage)));
    // The low 12 bits of an entry are flags and the rest is the frame number: 0x12345067 gives
    // page frame 0x12345.
    pages[i] = pfn_to_page(e >> 12);
  }
  return 0;
}

void zeduve_ttm_tt_set_user_pages(ttm_tt* ttm, page** pages) {
  if (!ttm || !ttm->pages) return;
  // A null list clears every slot, and tt_pin_userptr then refuses the array until its pages are
  // looked up again.
  for (u32 i = 0; i < ttm->num_pages; ++i) ttm->pages[i] = pages ? pages[i] : nullptr;
}

bool zeduve_ttm_tt_user_pages_done(ttm_tt* ttm) { return is_userptr(ttm); }

bool zeduve_ttm_tt_affect_userptr(ttm_tt* ttm, unsigned long start, unsigned long end) {
  if (!is_userptr(ttm)) return false;
  const zeduve_ttm_tt* gtt = to_ztt(ttm);
  const u64 first = gtt->userptr, last = first + u64{ttm->num_pages} * kPage;
  // The buffer's end is exclusive and the range's end inclusive. Four pages at 0x10000 end at
  // 0x14000: a range starting at 0x14000 misses, while one ending at 0x10000 counts as a hit.
  return u64{start} < last && u64{end} >= first;
}

bool zeduve_ttm_tt_is_readonly(ttm_tt* ttm) { return ttm && (to_ztt(ttm)->userflags & ZEDUVE_GEM_USERPTR_READONLY); }
// A program's memory context is its process: the marker is its process id
// (plus one, so that no process reads as none).
void* zeduve_current_mm() { return reinterpret_cast<void*>(uintptr_t{current_task()->tgid} + 1); }

ttm_device* zeduve_ttm_device(zeduve_device* adev) {
  // Null until ttm_device_init has succeeded and again after the teardown.
  return adev->mman.initialized ? &adev->mman.bdev : nullptr;
}

// ---- Start-up and teardown --------------------------------------------------------------

namespace {

void set_vram_mgr_size(zeduve_device* adev) {
  // Without the copy engine the CPU has to do the moves, so only VRAM it can reach is handed out.
  const u64 size = adev->mman.buffer_funcs_enabled ? adev->gmc.reported_vram_size : adev->gmc.visible_vram_size;
  adev->mman.vram_mgr.manager.size = size / kPage;
}

int reserve_at(zeduve_device* adev, u64 offset, u64 size, zeduve_bo** bo, void** cpu) {
  return zeduve_bo_create_kernel_at(adev, offset, size, ZEDUVE_GEM_DOMAIN_VRAM, bo, cpu);
}

}  // namespace

u64 zeduve_ttm_gtt_size(u64 ram, u64 vram, int setting_mb) {
  // -1 asks for the automatic size; other settings are megabytes, so 1024 gives 1 GB.
  if (setting_mb != -1) return u64(static_cast<u32>(setting_mb)) << 20;
  // Takes the larger of VRAM and 3 GB, but at most three quarters of RAM. With 16 GB of RAM and 8
  // GB of VRAM the result is 8 GB; with 2 GB of RAM it is 1.5 GB.
  const u64 floor = vram > 0xC0000000ull ? vram : 0xC0000000ull;
  const u64 bound = ram * 3 / 4;
  return floor < bound ? floor : bound;
}

void zeduve_ttm_set_buffer_funcs_status(zeduve_device* adev, bool enable) {
  zeduve_mman* m = &adev->mman;
  // During a reset the switch keeps its state, so the entity and the heap size survive it. Asking
  // for the current state does nothing.
  if (!m->initialized || adev->in_gpu_reset || m->buffer_funcs_enabled == enable) return;
  if (enable) {
    // The entity runs on the copy ring's one scheduler.  Without a ring
    // there is nothing to run it on: the switch stays off.
    drm_gpu_scheduler* sched = m->buffer_funcs_ring ? &m->buffer_funcs_ring->sched : nullptr;
    const int r = sched ? drm_sched_entity_init(&m->entity, DRM_SCHED_PRIORITY_KERNEL, &sched, 1, nullptr) : -EINVAL;
    if (r) {
      DRM_ERROR("Failed setting up TTM BO move entity (%d)\n", r);
      return;
    }
  } else {
    drm_sched_entity_destroy(&m->entity);
    ttm_resource_manager* man = &m->vram_mgr.manager;
    unsigned long flags;
    // The fence is detached under the lock, so nobody can pick it up while it is being dropped.
    // The put itself waits until the lock is released, since the last one runs the fence's
    // release.
    spin_lock_irqsave(&man->move_lock, flags);
    dma_fence* move = man->move;
    man->move = nullptr;
    spin_unlock_irqrestore(&man->move_lock, flags);
    dma_fence_put(move);
  }
  m->buffer_funcs_enabled = enable;
  // Must follow the assignment above, because the helper reads the flag to choose the size.
  set_vram_mgr_size(adev);
}

// ---- Copy engine: transfer windows, copies and fills -------------------------------------

namespace {

constexpr u64 kWindowBytes = u64{ZEDUVE_GTT_MAX_TRANSFER_SIZE} * kPage;   // 2 MB

// Rounds a dword count up to a multiple of eight: 13 becomes 16, and 16 stays.
u32 align8(u32 v) { return (v + 7u) & ~7u; }

// Makes `num_pages` pages of a resource at the cursor reachable for the copy
// engine: their own address when they have one (and the copy is not
// trusted), else window `window` of the GART, whose entries a job of the
// copy engine writes first.
int zeduve_ttm_map_buffer(ttm_buffer_object* bo, ttm_resource* mem, const zeduve_res_cursor* mm_cur, u32 num_pages,
                          u32 window, zeduve_ring* ring, bool tmz, u64* addr) {
  zeduve_device* adev = ring->adev;
  const zeduve_buffer_funcs* bf = adev->mman.buffer_funcs;
  // A full window has 512 entries of 8 bytes, and these 4096 bytes must fit in the single copy
  // command emitted below. Preemptible places are not supported here.
  if (WARN_ON(bf->copy_max_bytes < ZEDUVE_GTT_MAX_TRANSFER_SIZE * 8) || WARN_ON(mem->mem_type == ZEDUVE_PL_PREEMPT) ||
      WARN_ON(num_pages > ZEDUVE_GTT_MAX_TRANSFER_SIZE))
    return -EINVAL;
  // A copy with tmz set goes through a window even if the memory has an address, because the TMZ
  // bit has to be in the page entries used.
  if (!tmz && mem->start != kInvalid) {
    *addr = zeduve_ttm_domain_start(adev, mem->mem_type) + mm_cur->start;
    return 0;
  }
  *addr = adev->gmc.gart_start + u64{window} * kWindowBytes + (mm_cur->start & (kPage - 1));

  // The job's buffer holds the commands first, padded to num_dw, and then the new page entries as
  // data. If the copy command took 7 dwords, num_dw would be 8 and the entries would start at byte
  // 32.
  const u32 num_dw = align8(bf->copy_num_dw);
  const u32 num_bytes = num_pages * 8;
  zeduve_job* job = nullptr;
  int r = zeduve_job_alloc_with_ib(adev, num_dw * 4 + num_bytes, ZEDUVE_IB_POOL_DELAYED, &job);
  if (r) return r;
  zeduve_ib* ib = &job->ibs[0];
  const u64 src_addr = ib->gpu_addr + u64{num_dw} * 4;
  // The 512 entries of a window fill exactly one page of the table, so window 1 starts 4096 bytes
  // in.
  const u64 dst_addr = zeduve_bo_gpu_offset(adev->gart.bo) + u64{window} * kPage;
  bf->emit_copy_buffer(ib, src_addr, dst_addr, num_bytes, false);
  ring->funcs->pad_ib(ring, ib);
  WARN_ON(ib->length_dw > num_dw);

  u64 flags = zeduve_ttm_tt_pte_flags(adev, bo->ttm, mem);
  if (tmz) flags |= ZEDUVE_PTE_TMZ;
  // The entries go into the job, not into the table, so a window changes in queue order: a copy
  // queued earlier still finds the entries it was given.
  void* cpu_addr = &ib->ptr[num_dw];
  if (mem->mem_type == TTM_PL_TT) {
    // One call covers all the pages, since the DMA addresses already form an array.
    const dma_addr_t* dma = bo->ttm ? &bo->ttm->dma_address[mm_cur->start >> 12] : nullptr;
    r = dma ? zeduve_gart_map(adev, 0, num_pages, dma, flags, cpu_addr) : -EINVAL;
    if (r) goto error_free;
  } else {
    // VRAM at the cursor is one contiguous run, so its address is stepped a page at a time while
    // the first argument selects the matching entry.
    dma_addr_t dma_address = static_cast<dma_addr_t>(mm_cur->start + adev->vm_manager.vram_base_offset);
    for (u32 i = 0; i < num_pages; ++i) {
      r = zeduve_gart_map(adev, u64{i} * kPage, 1, &dma_address, flags, cpu_addr);
      if (r) goto error_free;
      dma_address += kPage;
    }
  }
  {
    dma_fence* fence = nullptr;
    r = zeduve_job_submit(job, &adev->mman.entity, ZEDUVE_FENCE_OWNER_UNDEFINED, &fence);
    if (r) goto error_free;
    // Nobody needs to wait for this job: the copy that uses the window is queued behind it on the
    // same entity.
    dma_fence_put(fence);
  }
  return 0;
error_free:
  // Reached only while the job is still ours; after a successful submit it must not be freed here.
  zeduve_job_free(job);
  return r;
}

}  // namespace

int zeduve_copy_buffer(zeduve_ring* ring, u64 src_offset, u64 dst_offset, u32 byte_count, dma_resv* resv,
                       dma_fence** fence, bool direct, bool vm_needs_flush, bool tmz) {
  // Direct submission bypasses the scheduler, so it is allowed while the scheduler is not ready.
  if (!ring || (!direct && !ring->sched.ready)) {
    DRM_ERROR("Trying to move memory with ring turned off.\n");
    return -EINVAL;
  }
  zeduve_device* adev = ring->adev;
  const zeduve_buffer_funcs* bf = adev->mman.buffer_funcs;
  const u32 max_bytes = bf->copy_max_bytes;
  // Rounded up, in 64 bits so that a count near 4 GB does not wrap. With a limit of 2 MB, 5 MB
  // takes three commands of 2, 2 and 1 MB.
  const u32 num_loops = static_cast<u32>((u64{byte_count} + max_bytes - 1) / max_bytes);
  const u32 num_dw = align8(num_loops * bf->copy_num_dw);
  zeduve_job* job = nullptr;
  int r = zeduve_job_alloc_with_ib(adev, num_dw * 4, direct ? ZEDUVE_IB_POOL_DIRECT : ZEDUVE_IB_POOL_DELAYED, &job);
  if (r) return r;
  // The windows may have just been rewritten, so the job must flush the translations cached from
  // their former entries before it copies.
  if (vm_needs_flush) {
    job->vm_pd_addr = zeduve_gmc_pd_addr(adev->gmc.pdb0_bo ? adev->gmc.pdb0_bo : adev->gart.bo);
    job->vm_needs_flush = true;
  }
  if (resv) {
    // Makes the job wait for all the fences of the reservation object, whoever owns them.
    r = zeduve_sync_resv(adev, &job->sync, resv, ZEDUVE_SYNC_ALWAYS, ZEDUVE_FENCE_OWNER_UNDEFINED);
    if (r) {
      DRM_ERROR("sync failed (%d).\n", r);
      goto error_free;
    }
  }
  for (u32 i = 0; i < num_loops; ++i) {
    const u32 cur = byte_count < max_bytes ? byte_count : max_bytes;
    bf->emit_copy_buffer(&job->ibs[0], src_offset, dst_offset, cur, tmz);
    src_offset += cur;
    dst_offset += cur;
    byte_count -= cur;
  }
  ring->funcs->pad_ib(ring, &job->ibs[0]);
  WARN_ON(job->ibs[0].length_dw > num_dw);
  if (direct) r = zeduve_job_submit_direct(job, ring, fence);
  else r = zeduve_job_submit(job, &adev->mman.entity, ZEDUVE_FENCE_OWNER_UNDEFINED, fence);
  if (r) goto error_free;
  return 0;
error_free:
  zeduve_job_free(job);
  DRM_ERROR("Error scheduling IBs (%d)\n", r);
  return r;
}

int zeduve_ttm_copy_mem_to_mem(zeduve_device* adev, const zeduve_copy_mem* src, const zeduve_copy_mem* dst,
                               u64 size, bool tmz, dma_resv* resv, dma_fence** f) {
  zeduve_ring* ring = adev->mman.buffer_funcs_ring;
  if (!adev->mman.buffer_funcs_enabled || !ring) {
    DRM_ERROR("Trying to move memory with ring turned off.\n");
    return -EINVAL;
  }
  zeduve_res_cursor src_mm, dst_mm;
  zeduve_res_first(src->mem, src->offset, size, &src_mm);
  zeduve_res_first(dst->mem, dst->offset, size, &dst_mm);
  dma_fence* fence = nullptr;
  int r = 0;
  // The two windows are shared by all copies. The lock keeps the jobs that fill them and the
  // copies that use them together in the queue; it is not held until they have run.
  mutex_lock(&adev->mman.gtt_window_lock);
  while (src_mm.remaining) {
    const u64 src_po = src_mm.start & (kPage - 1), dst_po = dst_mm.start & (kPage - 1);
    u64 cur = src_mm.size < dst_mm.size ? src_mm.size : dst_mm.size;
    // The in-page offset uses up part of the window. With offsets 0x100 and 0xF00 a piece is at
    // most 0x200000 - 0xF00 = 0x1FF100 bytes, so the second side spans exactly 512 pages and still
    // fits.
    const u64 room = kWindowBytes - (src_po > dst_po ? src_po : dst_po);
    if (cur > room) cur = room;
    u64 from = 0, to = 0;
    // The source takes window 0 and the destination window 1, so one piece can use both at once.
    r = zeduve_ttm_map_buffer(src->bo, src->mem, &src_mm, static_cast<u32>((cur + src_po + kPage - 1) / kPage), 0,
                              ring, tmz, &from);
    if (r) break;
    r = zeduve_ttm_map_buffer(dst->bo, dst->mem, &dst_mm, static_cast<u32>((cur + dst_po + kPage - 1) / kPage), 1,
                              ring, tmz, &to);
    if (r) break;
    dma_fence* next = nullptr;
    r = zeduve_copy_buffer(ring, from, to, static_cast<u32>(cur), resv, &next, false, true, tmz);
    if (r) break;
    // Pieces run in order on one entity, so the newest fence stands for those before it.
    dma_fence_put(fence);
    fence = next;
    zeduve_res_next(&src_mm, cur);
    zeduve_res_next(&dst_mm, cur);
  }
  mutex_unlock(&adev->mman.gtt_window_lock);
  // Handed out on an error too, so the caller can wait for the pieces already queued; it is null
  // if there were none.
  if (f) *f = dma_fence_get(fence);
  dma_fence_put(fence);
  return r;
}

int zeduve_fill_buffer(zeduve_bo* bo, u32 src_data, dma_resv* resv, dma_fence** fence) {
  zeduve_device* adev = zeduve_ttm_adev(bo->tbo.bdev);
  zeduve_ring* ring = adev->mman.buffer_funcs_ring;
  *fence = nullptr;
  if (!adev->mman.buffer_funcs_enabled || !ring) {
    DRM_ERROR("Trying to clear memory with ring turned off.\n");
    return -EINVAL;
  }
  ttm_resource* res = bo->tbo.resource;
  if (res->mem_type == ZEDUVE_PL_PREEMPT) {
    DRM_ERROR("Trying to clear preemptible memory.\n");
    return -EINVAL;
  }
  int r;
  if (res->mem_type == TTM_PL_TT) {
    // The fill needs a GPU address, and getting one may replace the buffer's resource, so the
    // pointer is read again afterwards.
    r = zeduve_ttm_alloc_gart(&bo->tbo);
    if (r) return r;
    res = bo->tbo.resource;
  }
  const zeduve_buffer_funcs* bf = adev->mman.buffer_funcs;
  const u32 max_bytes = bf->fill_max_bytes;
  const u64 num_bytes = u64{res->num_pages} * kPage;
  zeduve_res_cursor cur;
  u64 num_loops = 0;
  zeduve_res_first(res, 0, num_bytes, &cur);
  while (cur.remaining) {
    // Counted block by block, since one command cannot span two blocks: with a limit of 2 MB,
    // blocks of 3 MB and 1 MB need 2 + 1 = 3 commands, though 4 MB in one run would need only two.
    num_loops += (cur.size + max_bytes - 1) / max_bytes;
    zeduve_res_next(&cur, cur.size);
  }
  const u32 num_dw = static_cast<u32>(num_loops) * bf->fill_num_dw + 64;
  zeduve_job* job = nullptr;
  r = zeduve_job_alloc_with_ib(adev, num_dw * 4, ZEDUVE_IB_POOL_DELAYED, &job);
  if (r) return r;
  if (resv) {
    r = zeduve_sync_resv(adev, &job->sync, resv, ZEDUVE_SYNC_ALWAYS, ZEDUVE_FENCE_OWNER_UNDEFINED);
    if (r) {
      DRM_ERROR("sync failed (%d).\n", r);
      goto error_free;
    }
  }
  // Walks the same blocks again, so the commands emitted match the count the job was sized for.
  zeduve_res_first(res, 0, num_bytes, &cur);
  while (cur.remaining) {
    const u32 n = cur.size < max_bytes ? static_cast<u32>(cur.size) : max_bytes;
    bf->emit_fill_buffer(&job->ibs[0], src_data, zeduve_ttm_domain_start(adev, res->mem_type) + cur.start, n);
    zeduve_res_next(&cur, n);
  }
  ring->funcs->pad_ib(ring, &job->ibs[0]);
  WARN_ON(job->ibs[0].length_dw > num_dw);
  r = zeduve_job_submit(job, &adev->mman.entity, ZEDUVE_FENCE_OWNER_UNDEFINED, fence);
  if (r) goto error_free;
  return 0;
error_free:
  zeduve_job_free(job);
  return r;
}

// Brings up the memory manager, then the VRAM heap, the fixed VRAM reservations and the remaining
// heaps. The reservations come right after the VRAM heap because each needs an exact offset that
// an ordinary allocation could otherwise occupy.
int zeduve_ttm_init(zeduve_device* adev) {
  zeduve_mman* m = &adev->mman;
  int r;
  mutex_init(&m->gtt_window_lock);
  drm_vma_offset_manager_init(&m->vma, DRM_FILE_PAGE_OFFSET_START, DRM_FILE_PAGE_OFFSET_SIZE);
  // Buffers' mapping offsets live in the DRM device's offset space, where
  // the DRM files look them up; the manager's own space serves a device
  // record without one.
  drm_device* ddev = adev_to_drm(adev);
  drm_vma_offset_manager* vma = ddev && ddev->vma_offset_manager ? ddev->vma_offset_manager : &m->vma;
  r = ttm_device_init(&m->bdev, &zeduve_bo_driver, adev->dev, &m->mapping, vma, false, false);
  if (r) {
    DRM_ERROR("failed initializing buffer object driver(%d).\n", r);
    drm_vma_offset_manager_destroy(&m->vma);
    return r;
  }
  // From here on zeduve_ttm_fini does its work, so later failures return without tearing down what
  // already stands.
  m->initialized = true;

  r = zeduve_vram_mgr_init(adev);
  if (r) {
    DRM_ERROR("Failed initializing VRAM heap.\n");
    return r;
  }
  m->vram_ready = true;
  if (zeduve_vis_vramlimit > 0 && u64(zeduve_vis_vramlimit) << 20 <= adev->gmc.visible_vram_size)
    adev->gmc.visible_vram_size = u64(zeduve_vis_vramlimit) << 20;
  // Returns at once when the switch is already off, which is why the heap size is also set
  // separately below.
  zeduve_ttm_set_buffer_funcs_status(adev, false);
  set_vram_mgr_size(adev);   // the switch starts off: visible VRAM only
  m->bo_layer_ready = true;

  m->fw_vram_usage_reserved_bo = nullptr;
  m->fw_vram_usage_va = nullptr;
  // The reservation is mapped for the CPU, so a size larger than the visible part is passed over,
  // as is a size of zero.
  if (m->fw_vram_usage_size && m->fw_vram_usage_size <= adev->gmc.visible_vram_size) {
    r = reserve_at(adev, m->fw_vram_usage_start_offset, m->fw_vram_usage_size, &m->fw_vram_usage_reserved_bo,
                   &m->fw_vram_usage_va);
    if (r) return r;
  }

  if (adev->discovery_bin) {
    if (!zeduve_sriov_vf(adev)) {
      m->training.supported = zeduve_revudededevo_mem_training_2stage_supported(adev);
      if (!m->training.supported) DRM_DEBUG("memory training does not support!\n");
    }
    const int fw = zeduve_revudededevo_get_fw_reserved_fb_size(adev);
    // Falls back to 64 KB when no positive size is reported.
    m->discovery_tmr_size = fw > 0 ? static_cast<u32>(fw) : 0x10000u;
    if (m->training.supported) {
      const u64 vram = adev->gmc.reported_vram_size;
      m->training = {};
      // The reset above also wiped this flag, so it is set again.
      m->training.supported = true;
      m->training.train_data_size = 4096;
      // Rounds down to a 1 MB boundary below the area at the top. With 8 GB of VRAM (0x200000000)
      // and 0x10000 reserved, 0x1FFFEFFFF becomes 0x1FFF00000.
      m->training.c2p_train_data_offset = ((vram - m->discovery_tmr_size - 1) & ~((1ull << 20) - 1));
      // 32 KB below the end of VRAM. With the 64 KB fallback this lies inside the area reserved at
      // the top, and only the other block gets a reservation of its own.
      m->training.p2c_train_data_offset = vram - 0x8000;
      DRM_DEBUG("train_data_size:%llx,p2c_train_data_offset:%llx,c2p_train_data_offset:%llx.\n",
                ull{m->training.train_data_size}, ull{m->training.p2c_train_data_offset},
                ull{m->training.c2p_train_data_offset});
      r = reserve_at(adev, m->training.c2p_train_data_offset, m->training.train_data_size, &m->training.c2p_bo,
                     nullptr);
      if (r) {
        DRM_ERROR("alloc c2p_bo failed(%d)!\n", r);
        m->training.init = 0;
        zeduve_bo_free_kernel(&m->training.c2p_bo, nullptr, nullptr);
        return r;
      }
      m->training.init = 4;
    }
    // Takes the last discovery_tmr_size bytes of VRAM, with or without training.
    r = reserve_at(adev, adev->gmc.reported_vram_size - m->discovery_tmr_size, m->discovery_tmr_size,
                   &m->discovery_memory, nullptr);
    if (r) {
      DRM_ERROR("alloc tmr failed(%d)!\n", r);
      zeduve_bo_free_kernel(&m->discovery_memory, nullptr, nullptr);
      return r;
    }
  }

  if (m->stolen_vga_size) {
    r = reserve_at(adev, 0, m->stolen_vga_size, &m->stolen_vga_memory, nullptr);
    if (r) return r;
  }
  if (m->stolen_extended_size) {
    // Follows directly on the VGA area, so the two together cover VRAM from 0 to the sum of their
    // sizes.
    r = reserve_at(adev, m->stolen_vga_size, m->stolen_extended_size, &m->stolen_extended_memory, nullptr);
    if (r) return r;
  }
  if (m->stolen_reserved_size) {
    r = reserve_at(adev, m->stolen_reserved_offset, m->stolen_reserved_size, &m->stolen_reserved_memory, nullptr);
    if (r) return r;
  }
  DRM_INFO("zeduve: %uM of VRAM memory ready\n", static_cast<unsigned>(adev->gmc.reported_vram_size >> 20));

  sysinfo si;
  si_meminfo(&si);
  const u64 ram = u64{si.totalram} * (si.mem_unit ? si.mem_unit : 1);
  u64 gtt_size = zeduve_ttm_gtt_size(ram, adev->gmc.reported_vram_size, zeduve_gtt_size);
  // The 3 GB floor is already bounded by RAM, but a size set by hand is not, so an APU gets at
  // most what the machine has.
  if ((adev->flags & ZEDUVE_IS_APU) && ram < gtt_size) {
    gtt_size = ram;
    dev_info(adev->dev, "zeduve: Capping GTT to %uM to not exceed available system memory\n",
             static_cast<unsigned>(gtt_size >> 20));
  }
  r = zeduve_gtt_mgr_init(adev, gtt_size);
  if (r) {
    DRM_ERROR("Failed initializing GTT heap.\n");
    return r;
  }
  DRM_INFO("zeduve: %uM of GTT memory ready.\n", static_cast<unsigned>(gtt_size >> 20));

  r = zeduve_preempt_mgr_init(adev);
  if (r) {
    DRM_ERROR("Failed initializing PREEMPT heap.\n");
    return r;
  }
  struct {
    u32 type, size;
    const char* msg;
  } const onchip[] = {
      {ZEDUVE_PL_GDS, adev->gds_size, "Failed initializing GDS heap.\n"},
      {ZEDUVE_PL_GWS, adev->gws_size, "Failed initializing gws heap.\n"},
      {ZEDUVE_PL_OA, adev->oa_size, "Failed initializing oa heap.\n"},
  };
  for (const auto& o : onchip) {
    // A chip without one of these resources gets no heap for it.
    if (!o.size) continue;
    r = ttm_range_man_init(&m->bdev, o.type, false, o.size);
    if (r) {
      DRM_ERROR("%s", o.msg);
      return r;
    }
  }
  return 0;
}

// Undoes the start-up: reserved buffers first, then buffers waiting for delayed deletion, the
// heaps, the memory manager and last the offset space. It also serves a start-up that stopped
// halfway.
void zeduve_ttm_fini(zeduve_device* adev) {
  zeduve_mman* m = &adev->mman;
  if (!m->initialized) return;
  m->training.init = 0;
  zeduve_bo_free_kernel(&m->training.c2p_bo, nullptr, nullptr);
  zeduve_bo_free_kernel(&m->stolen_vga_memory, nullptr, nullptr);
  zeduve_bo_free_kernel(&m->stolen_extended_memory, nullptr, nullptr);
  zeduve_bo_free_kernel(&m->discovery_memory, nullptr, nullptr);
  if (m->stolen_reserved_size) zeduve_bo_free_kernel(&m->stolen_reserved_memory, nullptr, nullptr);
  zeduve_bo_free_kernel(&m->fw_vram_usage_reserved_bo, nullptr, &m->fw_vram_usage_va);
  // Buffers whose release waits on the delayed-destroy list go first, so
  // the managers are empty when they are torn down.
  for (int i = 0; i < 1000 && !list_empty(&m->bdev.ddestroy); ++i) {
    (void)ttm_bo_delayed_delete(&m->bdev, false);
    // Sleeps one tick per round so that fences can signal, which bounds the wait at 1000 ticks
    // before the final forced pass.
    if (!list_empty(&m->bdev.ddestroy)) schedule_timeout_uninterruptible(1);
  }
  (void)ttm_bo_delayed_delete(&m->bdev, true);
  zeduve_vram_mgr_fini(adev);
  zeduve_gtt_mgr_fini(adev);
  zeduve_preempt_mgr_fini(adev);
  static constexpr u32 kOnChip[] = {ZEDUVE_PL_GDS, ZEDUVE_PL_GWS, ZEDUVE_PL_OA};
  // Runs for all three types, though start-up may have skipped some, and the result is ignored.
  for (u32 t : kOnChip) (void)ttm_range_man_fini(&m->bdev, t);
  ttm_device_fini(&m->bdev);
  drm_vma_offset_manager_destroy(&m->vma);
  // Cleared at the end, so a second call returns at the top and zeduve_ttm_device answers null.
  m->initialized = m->vram_ready = m->bo_layer_ready = false;
  DRM_INFO("zeduve: ttm finalized\n");
}

}  // namespace orv
