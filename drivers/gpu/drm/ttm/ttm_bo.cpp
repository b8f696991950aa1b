// Buffer objects: creation, reference counting and release (at once, or
// delayed until the buffer's fences have signalled), LRU bookkeeping,
// validation against a placement with eviction and multi-hop moves, waiting
// for idle, and swap-out of one buffer.
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/fs.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"

namespace orv {

namespace {

// Carries a ttm_buffer_object from its first system memory resource to its final free.
// ttm_bo_validate keeps the current resource if it fits the placement, or gets another from
// ttm_bo_find_space, which may evict victims through ttm_mem_evict_first; ttm_bo_handle_move_mem
// then does the move. The last ttm_bo_put leads to ttm_bo_release, which frees an idle buffer and
// parks a busy one on the device's ddestroy list for ttm_bo_delayed_delete, eviction or swap-out
// to finish. The device's lru_lock guards the LRU and ddestroy lists, while the reservation covers
// a buffer's fences and moves. Reservation locks can sleep, so code holding lru_lock only trylocks
// them.
constexpr long kHz = 100;
// An lpfn of 0 means no upper page limit, so this place accepts any range. It serves as the first
// home of a new buffer and as the target of a swap-out.
constexpr ttm_place kSysPlace = {.fpfn = 0, .lpfn = 0, .mem_type = TTM_PL_SYSTEM, .flags = 0};

void bo_count_add(int n) {
  irq_masked masked;
  ttm_glob.bo_count += n;
}

// The caller holds lru_lock. list_del_init leaves the node linked to itself, so a second removal
// does no harm; that happens when ttm_bo_release runs again after ttm_bo_cleanup_refs.
void ttm_bo_del_from_lru(ttm_buffer_object* bo) {
  ttm_device* bdev = bo->bdev;
  list_del_init(&bo->lru);
  if (bdev->funcs->del_from_lru_notify) bdev->funcs->del_from_lru_notify(bo);
}

// Grows a run by one buffer that was just moved to the list tail. After calls for A, B and C,
// first is A and last is C, with B linked between them.
void ttm_bo_bulk_move_set_pos(ttm_lru_bulk_move_pos* pos, ttm_buffer_object* bo) {
  if (!pos->first) pos->first = bo;
  pos->last = bo;
}

// Moves the run first..last of one list to the tail of head.
void list_bulk_move_tail(list_head* head, list_head* first, list_head* last) {
  // Two steps close the gap, four splice the run in before head. With the list A, B, C, D, moving
  // B..C gives A, D, B, C. The gap must close first: if the run is already at the tail, head->prev
  // then names its predecessor instead of the run itself.
  first->prev->next = last->next;
  last->next->prev = first->prev;
  head->prev->next = first;
  first->prev = head->prev;
  last->next = head;
  head->prev = last;
}

// Whether an eviction or swap-out may take the buffer; *locked tells whether
// its reservation was trylocked here, *busy whether the trylock failed.
bool ttm_bo_evict_swapout_allowable(ttm_buffer_object* bo, ttm_operation_ctx* ctx, const ttm_place* place,
                                    bool* locked, bool* busy) {
  bool ret = false;
  *locked = false;
  if (busy) *busy = false;
  // The context's own reservation is already held, so a trylock would fail. Such a buffer is taken
  // only with allow_res_evict, and *locked stays false so that the caller does not unlock what it
  // did not lock.
  if (bo->base.resv == ctx->resv) {
    if (ctx->allow_res_evict) ret = true;
  } else {
    *locked = dma_resv_trylock(bo->base.resv);
    ret = *locked;
    if (!ret && busy) *busy = true;
  }
  // A refusal by the driver is not contention: *busy stays false, and a lock taken above is given
  // back.
  if (ret && place && !bo->bdev->funcs->eviction_valuable(bo, place)) {
    ret = false;
    if (*locked) {
      dma_resv_unlock(bo->base.resv);
      *locked = false;
    }
  }
  return ret;
}

void ttm_bo_cleanup_memtype_use(ttm_buffer_object* bo) {
  if (bo->bdev->funcs->delete_mem_notify) bo->bdev->funcs->delete_mem_notify(bo);
  ttm_bo_tt_destroy(bo);
  ttm_resource_free(bo, &bo->resource);
}

// Gives a buffer that shares a foreign reservation object its own fences.
int ttm_bo_individualize_resv(ttm_buffer_object* bo) {
  if (bo->base.resv == &bo->base._resv) return 0;
  // At the last reference nobody else should hold the embedded lock, so a failed trylock is
  // treated as a broken invariant.
  BUG_ON(!dma_resv_trylock(&bo->base._resv));
  int r = dma_resv_copy_fences(&bo->base._resv, bo->base.resv);
  dma_resv_unlock(&bo->base._resv);
  if (r) return r;
  // An sg buffer keeps the foreign object as its lock even though its fences are now copied, so
  // resv and _resv can still differ after this call.
  if (bo->type != ttm_bo_type_sg) {
    // LRU walkers trylock bo->base.resv under lru_lock. Switching the pointer under the same lock
    // keeps them from reading it halfway through the change.
    spin_lock(&bo->bdev->lru_lock);
    bo->base.resv = &bo->base._resv;
    spin_unlock(&bo->bdev->lru_lock);
  }
  return 0;
}

void enable_signaling_unless_polled(dma_fence* f) {
  // A fence with a signaled callback can be polled for completion. One without it may not be seen
  // as signalled until software signalling is enabled, which would hold up the delayed destroy.
  if (f && !f->ops->signaled) dma_fence_enable_sw_signaling(f);
}

void ttm_bo_flush_all_fences(ttm_buffer_object* bo) {
  dma_fence* excl = nullptr;
  dma_fence** shared = nullptr;
  u32 count = 0;
  // On failure there is nothing to release, and the buffer is merely not hurried along. On success
  // each fence comes with a reference and the array is allocated, so both are given back below.
  if (dma_resv_get_fences(&bo->base._resv, &excl, &count, &shared)) return;
  enable_signaling_unless_polled(excl);
  dma_fence_put(excl);
  for (u32 i = 0; i < count; ++i) {
    enable_signaling_unless_polled(shared[i]);
    dma_fence_put(shared[i]);
  }
  kfree(shared);
}

// Final clean-up of a deleted buffer, entered with the LRU lock held, which
// is dropped on every path.
int ttm_bo_cleanup_refs(ttm_buffer_object* bo, bool interruptible, bool no_wait_gpu, bool unlock_resv) {
  // The fences are looked up in the embedded object, which received the copies at release, while
  // the lock is bo->base.resv, which may still be a foreign one.
  dma_resv* resv = &bo->base._resv;
  int ret = dma_resv_test_signaled(resv, true) ? 0 : -EBUSY;
  // The wait can sleep, so both locks are dropped first. The buffer may change hands meanwhile,
  // hence the new trylock and the check of ddestroy afterwards.
  if (ret && !no_wait_gpu) {
    if (unlock_resv) dma_resv_unlock(bo->base.resv);
    spin_unlock(&bo->bdev->lru_lock);
    long lret = dma_resv_wait_timeout(resv, true, interruptible, 30 * kHz);
    if (lret < 0) return static_cast<int>(lret);
    if (lret == 0) return -EBUSY;
    spin_lock(&bo->bdev->lru_lock);
    if (unlock_resv && !dma_resv_trylock(bo->base.resv)) {
      // Someone took the buffer meanwhile; a later pass finishes it.
      spin_unlock(&bo->bdev->lru_lock);
      return 0;
    }
    ret = 0;
  }
  // An empty ddestroy node means another pass finished the clean-up first, so 0 is returned. A
  // nonzero ret means the buffer is still busy and the caller did not want to wait.
  if (ret || list_empty(&bo->ddestroy)) {
    if (unlock_resv) dma_resv_unlock(bo->base.resv);
    spin_unlock(&bo->bdev->lru_lock);
    return ret;
  }
  ttm_bo_del_from_lru(bo);
  list_del_init(&bo->ddestroy);
  spin_unlock(&bo->bdev->lru_lock);
  ttm_bo_cleanup_memtype_use(bo);
  if (unlock_resv) dma_resv_unlock(bo->base.resv);
  // Drops the reference that the ddestroy list owned. The caller still has its own, and the last
  // put runs ttm_bo_release again to free the object.
  ttm_bo_put(bo);
  return 0;
}

// Can run twice for one buffer. The first pass notifies the driver and removes the mmap offset; if
// the buffer is busy it is revived with deleted set, and the second pass skips those steps.
void ttm_bo_release(kref* ref) {
  ttm_buffer_object* bo = container_of(ref, ttm_buffer_object, kref);
  ttm_device* bdev = bo->bdev;
  WARN_ON_ONCE(bo->pin_count);
  if (!bo->deleted) {
    if (ttm_bo_individualize_resv(bo)) {
      // No own copy of the fences: wait for them instead, at most 30 s.
      dma_resv_wait_timeout(bo->base.resv, true, false, 30 * kHz);
    }
    if (bdev->funcs->release_notify) bdev->funcs->release_notify(bo);
    drm_vma_offset_remove(bdev->vma_manager, &bo->base.vma_node);
    ttm_mem_io_free(bdev, bo->resource);
  }
  // The order matters: the trylock is tried only on an idle buffer, and when it succeeds the
  // reservation stays held until the clean-up below is done.
  if (!dma_resv_test_signaled(bo->base.resv, true) || !dma_resv_trylock(bo->base.resv)) {
    // Still busy: the delayed-destroy pass frees it once its fences signal.
    ttm_bo_flush_all_fences(bo);
    bo->deleted = true;
    spin_lock(&bdev->lru_lock);
    // The pin count must be cleared first, or ttm_bo_move_to_lru_tail would take the buffer off
    // the LRU. Staying there lets an eviction find it and finish the destroy.
    bo->pin_count = 0;
    ttm_bo_move_to_lru_tail(bo, bo->resource, nullptr);
    // The count goes from 0 back to 1, now owned by the ddestroy list. Doing both under lru_lock
    // means that a walker whose get_unless_zero succeeds also finds the buffer on ddestroy.
    kref_init(&bo->kref);
    list_add_tail(&bo->ddestroy, &bdev->ddestroy);
    spin_unlock(&bdev->lru_lock);
    schedule_delayed_work(&bdev->wq, 1);
    return;
  }
  spin_lock(&bdev->lru_lock);
  ttm_bo_del_from_lru(bo);
  list_del_init(&bo->ddestroy);
  spin_unlock(&bdev->lru_lock);
  ttm_bo_cleanup_memtype_use(bo);
  // Must come before destroy, because the reservation can be the one embedded in the buffer's own
  // memory.
  dma_resv_unlock(bo->base.resv);
  bo_count_add(-1);
  dma_fence_put(bo->moving);
  bo->moving = nullptr;
  bo->destroy(bo);
}

// Moves the buffer into a new resource.
int ttm_bo_handle_move_mem(ttm_buffer_object* bo, ttm_resource* mem, bool evict, ttm_operation_ctx* ctx,
                           ttm_place* hop) {
  ttm_device* bdev = bo->bdev;
  ttm_resource_manager* old_man = bo->resource ? ttm_manager_type(bdev, bo->resource->mem_type) : nullptr;
  ttm_resource_manager* new_man = ttm_manager_type(bdev, mem->mem_type);
  int ret;
  // CPU mappings go before the move, so that a later access faults and is resolved against the new
  // location.
  ttm_bo_unmap_virtual(bo);
  if (new_man->use_tt) {
    ret = ttm_tt_create(bo, old_man && old_man->use_tt);
    if (ret) goto out_err;
    if (mem->mem_type != TTM_PL_SYSTEM) {
      ret = ttm_tt_populate(bdev, bo->ttm, ctx);
      if (ret) goto out_err;
    }
  }
  ret = bdev->funcs->move(bo, evict, ctx, mem, hop);
  if (ret) {
    // The ttm created above is kept on purpose: the caller moves the buffer to the hop place and
    // then repeats this same move.
    if (ret == -EMULTIHOP && hop) return ret;
    if (ret == -EMULTIHOP) ret = -EINVAL;  // a second hop was not offered
    goto out_err;
  }
  ctx->bytes_moved += bo->base.size;
  return 0;
out_err:
  {
    ttm_resource_manager* cur = bo->resource ? ttm_manager_type(bdev, bo->resource->mem_type) : nullptr;
    // Judged by the resource the buffer still has, not by the target. A failed move from VRAM to a
    // use_tt manager drops the ttm, while a buffer already living in a use_tt manager keeps it.
    if (!cur || !cur->use_tt) ttm_bo_tt_destroy(bo);
  }
  return ret;
}

int ttm_bo_bounce_temp_buffer(ttm_buffer_object* bo, ttm_operation_ctx* ctx, ttm_place* hop) {
  // The same single place fills both lists, so ttm_bo_find_space first looks for free room there
  // and then evicts to make some.
  ttm_placement hop_placement = {.num_placement = 1, .placement = hop, .num_busy_placement = 1, .busy_placement = hop};
  ttm_resource* hop_mem = nullptr;
  int ret = ttm_bo_find_space(bo, &hop_placement, &hop_mem, ctx);
  if (ret) return ret;
  // The null hop turns a further -EMULTIHOP into -EINVAL, so one bounce cannot ask for another. On
  // success the buffer sits in the hop place and the caller retries its final move.
  ret = ttm_bo_handle_move_mem(bo, hop_mem, false, ctx, nullptr);
  if (ret) {
    ttm_resource_free(bo, &hop_mem);
    return ret;
  }
  return 0;
}

void ttm_bo_mem_space_debug(ttm_buffer_object* bo, const ttm_placement* placement) {
  drm_printer p = drm_debug_printer("[TTM] ");
  // The shifts round down: 1572864 bytes print as 1536K and 1M.
  drm_printer_printf(&p, "No space for %p (%lu pages, %zuK, %zuM)\n", static_cast<void*>(bo),
                     static_cast<unsigned long>(bo->resource ? bo->resource->num_pages : 0),
                     static_cast<size_t>(bo->base.size >> 10), static_cast<size_t>(bo->base.size >> 20));
  for (u32 i = 0; i < placement->num_placement; ++i) {
    const ttm_place* pl = &placement->placement[i];
    drm_printer_printf(&p, "  placement[%d]=0x%08X (%d)\n", static_cast<int>(i), pl->flags,
                       static_cast<int>(pl->mem_type));
    ttm_resource_manager* man = ttm_manager_type(bo->bdev, pl->mem_type);
    if (man) ttm_resource_manager_debug(man, &p);
  }
}

int ttm_bo_evict(ttm_buffer_object* bo, ttm_operation_ctx* ctx) {
  ttm_device* bdev = bo->bdev;
  ttm_placement placement = {};
  ttm_place hop = {};
  ttm_resource* evict_mem = nullptr;
  int ret;
  bdev->funcs->evict_flags(bo, &placement);
  // No place offered means the buffer gives up its memory instead of moving, once it is idle.
  if (!placement.num_placement && !placement.num_busy_placement) {
    ret = ttm_bo_wait_idle(bo, true, false);
    if (ret) return ret;
    return ttm_bo_pipeline_gutting(bo);
  }
  ret = ttm_bo_find_space(bo, &placement, &evict_mem, ctx);
  if (ret) {
    // -ERESTARTSYS only reports a wait interrupted by a signal, which the caller can repeat, so it
    // is not logged.
    if (ret != -ERESTARTSYS) {
      pr_err("[TTM] Failed to find memory space for buffer 0x%p eviction\n", static_cast<void*>(bo));
      ttm_bo_mem_space_debug(bo, &placement);
    }
    return ret;
  }
  // If a driver cannot copy from VRAM to system directly, the first try returns -EMULTIHOP with
  // hop set to TT, the bounce moves the buffer there, and the second try goes from TT to system.
  // evict_mem stays reserved throughout.
  for (;;) {
    ret = ttm_bo_handle_move_mem(bo, evict_mem, true, ctx, &hop);
    if (ret != -EMULTIHOP) break;
    ret = ttm_bo_bounce_temp_buffer(bo, ctx, &hop);
    if (ret) break;
  }
  if (ret) {
    ttm_resource_free(bo, &evict_mem);
    if (ret != -ERESTARTSYS && ret != -EINTR) pr_err("[TTM] Buffer eviction failed\n");
  }
  return ret;
}

// No victim: wait for the remembered busy buffer's reservation so the
// caller can retry, or report -16.
int ttm_mem_evict_wait_busy(ttm_buffer_object* busy_bo, ttm_operation_ctx* ctx, ww_acquire_ctx* ticket) {
  // Without an acquire context a blocking lock could deadlock unnoticed against another holder, so
  // no wait is tried.
  if (!busy_bo || !ticket) return -EBUSY;
  int r = ctx->interruptible ? dma_resv_lock_interruptible(busy_bo->base.resv, ticket)
                             : dma_resv_lock(busy_bo->base.resv, ticket);
  // The lock is taken just to wait for its holder. Returning 0 makes ttm_bo_mem_force_space try
  // its allocation again.
  if (!r) dma_resv_unlock(busy_bo->base.resv);
  // With -EBUSY, ttm_bo_find_space goes on to the next busy place; -EDEADLK would end the whole
  // search.
  return r == -EDEADLK ? -EBUSY : r;
}

int ttm_bo_add_move_fence(ttm_buffer_object* bo, ttm_resource_manager* man, bool no_wait_gpu) {
  spin_lock(&man->move_lock);
  // The reference is taken under move_lock, so the fence cannot be freed if man->move is replaced.
  // A range that looks free may still be in use by the GPU until this fence signals.
  dma_fence* fence = dma_fence_get(man->move);
  spin_unlock(&man->move_lock);
  if (!fence) return 0;
  if (no_wait_gpu) {
    int ret = dma_fence_is_signaled(fence) ? 0 : -EBUSY;
    dma_fence_put(fence);
    return ret;
  }
  // Adding uses up the slot that ttm_bo_find_space reserved; the next line reserves another, so
  // the buffer again has one for a later fence.
  dma_resv_add_shared_fence(bo->base.resv, fence);
  int ret = dma_resv_reserve_shared(bo->base.resv, 1);
  if (ret) {
    dma_fence_put(fence);
    return ret;
  }
  dma_fence_put(bo->moving);
  // The reference from dma_fence_get passes to bo->moving, and ttm_bo_release drops it.
  bo->moving = fence;
  return 0;
}

// Allocates in a busy place, evicting from its manager while it is full.
int ttm_bo_mem_force_space(ttm_buffer_object* bo, const ttm_place* place, ttm_resource** mem,
                           ttm_operation_ctx* ctx) {
  ttm_device* bdev = bo->bdev;
  ttm_resource_manager* man = ttm_manager_type(bdev, place->mem_type);
  // The context under which the buffer itself was reserved, or null if there was none, in which
  // case busy victims are not waited for.
  ww_acquire_ctx* ticket = bo->base.resv->lock.ctx;
  int ret;
  // Each round evicts or waits for one buffer and then allocates again, as one victim may not free
  // enough room. The loop ends on success, on an error other than -ENOSPC, or when eviction fails.
  for (;;) {
    ret = ttm_resource_alloc(bo, place, mem);
    if (ret != -ENOSPC) break;
    ret = ttm_mem_evict_first(bdev, man, place, ctx, ticket);
    if (ret) return ret;
  }
  if (ret) return ret;
  ret = ttm_bo_add_move_fence(bo, man, ctx->no_wait_gpu);
  // The range is of no use without the fence: give it back.
  if (ret) ttm_resource_free(bo, mem);
  return ret;
}

bool ttm_bo_places_compat(const ttm_place* places, u32 num_placement, const ttm_resource* mem, u32* new_flags) {
  // A resource marked temporary fits no placement, which makes validation move the buffer on.
  if (mem->placement & TTM_PL_FLAG_TEMPORARY) return false;
  for (u32 i = 0; i < num_placement; ++i) {
    const ttm_place* heap = &places[i];
    // The sum is widened to 64 bits so it cannot wrap. With lpfn 256, a resource at page 200 fits
    // with 56 pages, ending exactly at 256, but not with 57.
    if (mem->start < heap->fpfn || (heap->lpfn != 0 && u64{mem->start} + mem->num_pages > heap->lpfn)) continue;
    *new_flags = heap->flags;
    if (mem->mem_type == heap->mem_type &&
        (!(*new_flags & TTM_PL_FLAG_CONTIGUOUS) || (mem->placement & TTM_PL_FLAG_CONTIGUOUS)))
      return true;
  }
  return false;
}

int ttm_bo_move_buffer(ttm_buffer_object* bo, const ttm_placement* placement, ttm_operation_ctx* ctx) {
  ttm_resource* mem = nullptr;
  ttm_place hop = {};
  int ret = ttm_bo_find_space(bo, placement, &mem, ctx);
  if (ret) return ret;
  for (;;) {
    ret = ttm_bo_handle_move_mem(bo, mem, false, ctx, &hop);
    if (ret != -EMULTIHOP) break;
    ret = ttm_bo_bounce_temp_buffer(bo, ctx, &hop);
    if (ret) break;
  }
  // Until a move succeeds mem belongs to this function, also when the bounce is what failed.
  if (ret) ttm_resource_free(bo, &mem);
  return ret;
}

}  // namespace

void ttm_bo_put(ttm_buffer_object* bo) { kref_put(&bo->kref, ttm_bo_release); }

void ttm_bo_default_destroy(ttm_buffer_object* bo) { kfree(bo); }

void ttm_bo_tt_destroy(ttm_buffer_object* bo) {
  if (!bo->ttm) return;
  ttm_tt_destroy(bo->bdev, bo->ttm);
  // Clearing the pointer makes a repeated call return early, as when a failed move has already
  // dropped the ttm before release.
  bo->ttm = nullptr;
}

// The caller holds lru_lock. mem selects the list to join, while the bulk run is chosen by the
// buffer's current resource.
void ttm_bo_move_to_lru_tail(ttm_buffer_object* bo, ttm_resource* mem, ttm_lru_bulk_move* bulk) {
  ttm_device* bdev = bo->bdev;
  if (bo->pin_count) {
    ttm_bo_del_from_lru(bo);
    return;
  }
  if (!mem) return;
  ttm_resource_manager* man = ttm_manager_type(bdev, mem->mem_type);
  list_move_tail(&bo->lru, &man->lru[bo->priority]);
  if (bdev->funcs->del_from_lru_notify) bdev->funcs->del_from_lru_notify(bo);
  if (bulk && bo->resource) {
    switch (bo->resource->mem_type) {
      case TTM_PL_TT: ttm_bo_bulk_move_set_pos(&bulk->tt[bo->priority], bo); break;
      case TTM_PL_VRAM: ttm_bo_bulk_move_set_pos(&bulk->vram[bo->priority], bo); break;
      default: break;
    }
  }
}

// Splices each recorded run in one step. Everything linked between first and last moves along, so
// the run must still be contiguous on that manager's list, and the caller must hold lru_lock.
void ttm_bo_bulk_move_lru_tail(ttm_lru_bulk_move* bulk) {
  struct {
    ttm_lru_bulk_move_pos* pos;
    u32 type;
  } runs[] = {{bulk->tt, TTM_PL_TT}, {bulk->vram, TTM_PL_VRAM}};
  for (auto& run : runs) {
    for (u32 i = 0; i < TTM_MAX_BO_PRIORITY; ++i) {
      ttm_lru_bulk_move_pos* pos = &run.pos[i];
      if (!pos->first) continue;
      ttm_resource_manager* man = ttm_manager_type(pos->first->bdev, run.type);
      list_bulk_move_tail(&man->lru[i], &pos->first->lru, &pos->last->lru);
    }
  }
}

bool ttm_bo_delayed_delete(ttm_device* bdev, bool remove_all) {
  list_head removed;
  INIT_LIST_HEAD(&removed);
  spin_lock(&bdev->lru_lock);
  while (!list_empty(&bdev->ddestroy)) {
    ttm_buffer_object* bo = list_first_entry(&bdev->ddestroy, ttm_buffer_object, ddestroy);
    // Moving each entry to a private list first lets the loop end even if buffers stay busy;
    // otherwise the same head entry would come up again.
    list_move_tail(&bo->ddestroy, &removed);
    // A count of zero means ttm_bo_release is already running elsewhere, and it unlinks the node
    // itself.
    if (!ttm_bo_get_unless_zero(bo)) continue;
    if (remove_all || bo->base.resv != &bo->base._resv) {
      // dma_resv_lock may sleep, so the spinlock is dropped; the reference just taken keeps the
      // buffer alive.
      spin_unlock(&bdev->lru_lock);
      dma_resv_lock(bo->base.resv, nullptr);
      spin_lock(&bdev->lru_lock);
      ttm_bo_cleanup_refs(bo, false, !remove_all, true);
    } else if (dma_resv_trylock(bo->base.resv)) {
      ttm_bo_cleanup_refs(bo, false, !remove_all, true);
    } else {
      spin_unlock(&bdev->lru_lock);
    }
    // Called without lru_lock, because a last put enters ttm_bo_release, which takes that lock
    // itself. Each branch above has dropped it.
    ttm_bo_put(bo);
    spin_lock(&bdev->lru_lock);
  }
  // Buffers not finished in this pass go back for the next one, and the result tells whether any
  // remain.
  list_splice_tail_init(&removed, &bdev->ddestroy);
  const bool empty = list_empty(&bdev->ddestroy);
  spin_unlock(&bdev->lru_lock);
  return empty;
}

int ttm_bo_init_reserved(ttm_device* bdev, ttm_buffer_object* bo, size_t size, ttm_bo_type type,
                         const ttm_placement* placement, u32 page_alignment, ttm_operation_ctx* ctx,
                         sg_table* sg, dma_resv* resv, void (*destroy)(ttm_buffer_object*)) {
  (void)size;  // the GEM object holds the size
  bo->destroy = destroy ? destroy : ttm_bo_default_destroy;
  // From here on failures end in ttm_bo_put, which calls destroy, so the caller must not free bo
  // after an error. The list heads need setting up early because release unlinks both.
  kref_init(&bo->kref);
  INIT_LIST_HEAD(&bo->lru);
  INIT_LIST_HEAD(&bo->ddestroy);
  bo->bdev = bdev;
  bo->type = type;
  bo->page_alignment = page_alignment;
  bo->moving = nullptr;
  bo->pin_count = 0;
  bo->sg = sg;
  bo->ttm = nullptr;
  bo->deleted = false;
  bo->resource = nullptr;
  bo->base.resv = resv ? resv : &bo->base._resv;
  bo_count_add(1);
  int ret = ttm_resource_alloc(bo, &kSysPlace, &bo->resource);
  if (ret) {
    ttm_bo_put(bo);
    return ret;
  }
  if (bo->type == ttm_bo_type_device || bo->type == ttm_bo_type_sg)
    ret = drm_vma_offset_add(bdev->vma_manager, &bo->base.vma_node, bo->resource->num_pages);
  // The embedded reservation is new, so the trylock should succeed. With a resv passed in, the
  // caller must already hold it, as validation relies on that.
  if (!resv) {
    const bool locked = dma_resv_trylock(bo->base.resv);
    WARN_ON(!locked);
  }
  if (!ret) ret = ttm_bo_validate(bo, placement, ctx);
  if (ret) {
    // The lock is released before the put; if it were still held, the trylock in ttm_bo_release
    // would fail and push the buffer onto the delayed path.
    if (!resv) ttm_bo_unreserve(bo);
    ttm_bo_put(bo);
    return ret;
  }
  ttm_bo_move_to_lru_tail_unlocked(bo);
  return 0;
}

int ttm_bo_init(ttm_device* bdev, ttm_buffer_object* bo, size_t size, ttm_bo_type type,
                const ttm_placement* placement, u32 page_alignment, bool interruptible, sg_table* sg,
                dma_resv* resv, void (*destroy)(ttm_buffer_object*)) {
  ttm_operation_ctx ctx = {};
  ctx.interruptible = interruptible;
  int ret = ttm_bo_init_reserved(bdev, bo, size, type, placement, page_alignment, &ctx, sg, resv, destroy);
  if (ret) return ret;
  // A reservation passed in by the caller stays locked; the buffer's own is released here.
  if (!resv) ttm_bo_unreserve(bo);
  return 0;
}

bool ttm_bo_mem_compat(const ttm_placement* placement, const ttm_resource* mem, u32* new_flags) {
  if (ttm_bo_places_compat(placement->placement, placement->num_placement, mem, new_flags)) return true;
  // The busy list is checked only if it is a different array or a longer one, since otherwise it
  // holds nothing that the first check has not covered.
  if ((placement->busy_placement != placement->placement ||
       placement->num_busy_placement > placement->num_placement) &&
      ttm_bo_places_compat(placement->busy_placement, placement->num_busy_placement, mem, new_flags))
    return true;
  return false;
}

int ttm_bo_find_space(ttm_buffer_object* bo, const ttm_placement* placement, ttm_resource** mem,
                      ttm_operation_ctx* ctx) {
  ttm_device* bdev = bo->bdev;
  bool type_found = false;
  // Sets aside the slot in which ttm_bo_add_move_fence puts the manager's fence.
  int ret = dma_resv_reserve_shared(bo->base.resv, 1);
  if (ret) return ret;
  // This first pass takes only free room and evicts nothing; the busy places are tried once no
  // preferred place works out.
  for (u32 i = 0; i < placement->num_placement; ++i) {
    const ttm_place* place = &placement->placement[i];
    ttm_resource_manager* man = ttm_manager_type(bdev, place->mem_type);
    if (!man || !ttm_resource_manager_used(man)) continue;
    type_found = true;
    ret = ttm_resource_alloc(bo, place, mem);
    if (ret == -ENOSPC) continue;
    if (ret) goto error;
    ret = ttm_bo_add_move_fence(bo, man, ctx->no_wait_gpu);
    if (ret) {
      ttm_resource_free(bo, mem);
      // -EBUSY means the range still waits for an unsignalled fence and the context forbids
      // waiting, so another place may do better.
      if (ret == -EBUSY) continue;
      goto error;
    }
    return 0;
  }
  for (u32 i = 0; i < placement->num_busy_placement; ++i) {
    const ttm_place* place = &placement->busy_placement[i];
    ttm_resource_manager* man = ttm_manager_type(bdev, place->mem_type);
    if (!man || !ttm_resource_manager_used(man)) continue;
    type_found = true;
    ret = ttm_bo_mem_force_space(bo, place, mem, ctx);
    if (!ret) return 0;
    if (ret != -EBUSY) goto error;
  }
  ret = -ENOMEM;
  if (!type_found) {
    printk(KERN_ERR "[TTM] [TTM] No compatible memory type found\n");
    ret = -EINVAL;
  }
error:
  if (bo->resource && bo->resource->mem_type == TTM_PL_SYSTEM && !bo->pin_count)
    ttm_bo_move_to_lru_tail_unlocked(bo);
  return ret;
}

int ttm_mem_evict_first(ttm_device* bdev, ttm_resource_manager* man, const ttm_place* place,
                        ttm_operation_ctx* ctx, ww_acquire_ctx* ticket) {
  ttm_buffer_object* victim = nullptr;
  ttm_buffer_object* busy_bo = nullptr;
  bool locked = false;
  spin_lock(&bdev->lru_lock);
  // Lists are scanned from priority 0 upwards and from the head, where the least recently used
  // buffers are, so low-priority old buffers go first.
  for (u32 i = 0; i < TTM_MAX_BO_PRIORITY && !victim; ++i) {
    ttm_buffer_object* bo;
    list_for_each_entry(bo, &man->lru[i], lru) {
      bool busy;
      if (bo->pin_count) continue;
      if (!ttm_bo_evict_swapout_allowable(bo, ctx, place, &locked, &busy)) {
        // Remembers the first contended buffer to wait for, leaving out those locked under this
        // same ticket, since waiting for oneself gains nothing.
        if (busy && !busy_bo && ticket != bo->base.resv->lock.ctx) busy_bo = bo;
        continue;
      }
      if (!ttm_bo_get_unless_zero(bo)) {
        if (locked) dma_resv_unlock(bo->base.resv);
        continue;
      }
      victim = bo;
      break;
    }
  }
  if (!victim) {
    // The reference must be taken before lru_lock is dropped, or the buffer could be freed before
    // the wait starts.
    if (busy_bo && !ttm_bo_get_unless_zero(busy_bo)) busy_bo = nullptr;
    spin_unlock(&bdev->lru_lock);
    int ret = ttm_mem_evict_wait_busy(busy_bo, ctx, ticket);
    if (busy_bo) ttm_bo_put(busy_bo);
    return ret;
  }
  // A deleted victim needs no new place: finishing its destroy frees the room. ttm_bo_cleanup_refs
  // also drops lru_lock.
  if (victim->deleted) {
    int ret = ttm_bo_cleanup_refs(victim, ctx->interruptible, ctx->no_wait_gpu, locked);
    ttm_bo_put(victim);
    return ret;
  }
  spin_unlock(&bdev->lru_lock);
  int ret = ttm_bo_evict(victim, ctx);
  ttm_bo_move_to_lru_tail_unlocked(victim);
  if (locked) dma_resv_unlock(victim->base.resv);
  ttm_bo_put(victim);
  return ret;
}

int ttm_bo_validate(ttm_buffer_object* bo, const ttm_placement* placement, ttm_operation_ctx* ctx) {
  u32 new_flags;
  if (!placement->num_placement && !placement->num_busy_placement) return ttm_bo_pipeline_gutting(bo);
  if (!bo->resource || !ttm_bo_mem_compat(placement, bo->resource, &new_flags)) {
    int ret = ttm_bo_move_buffer(bo, placement, ctx);
    if (ret) return ret;
  }
  // If the system resource already fitted, no move ran to create the ttm, so that is done here.
  if (!bo->resource || bo->resource->mem_type == TTM_PL_SYSTEM) {
    int ret = ttm_tt_create(bo, true);
    if (ret) return ret;
  }
  return 0;
}

int ttm_bo_wait_idle(ttm_buffer_object* bo, bool interruptible, bool no_wait) {
  if (no_wait) return dma_resv_test_signaled(bo->base.resv, true) ? 0 : -EBUSY;
  // Waits up to 1500 ticks, or 15 s. A negative result is an interrupted or failed wait, and 0 is
  // a timeout, reported as -EBUSY.
  long timeout = dma_resv_wait_timeout(bo->base.resv, true, interruptible, 15 * kHz);
  if (timeout < 0) return static_cast<int>(timeout);
  if (timeout == 0) return -EBUSY;
  dma_resv_add_excl_fence(bo->base.resv, nullptr);
  return 0;
}

// Tests whether the resource overlaps the wanted range. Pages 100 to 149 are of no use to a place
// with fpfn 150 or with lpfn 100, but do help one covering 120 to 130.
bool ttm_bo_eviction_valuable(ttm_buffer_object* bo, const ttm_place* place) {
  if (bo->resource->mem_type == TTM_PL_SYSTEM) return true;
  if (place->fpfn >= u64{bo->resource->start} + bo->resource->num_pages ||
      (place->lpfn && place->lpfn <= bo->resource->start))
    return false;
  return true;
}

void ttm_bo_unmap_virtual(ttm_buffer_object* bo) {
  ttm_device* bdev = bo->bdev;
  // Only a buffer with an mmap offset can be mapped through dev_mapping. The final 1 also removes
  // private copy-on-write pages.
  if (drm_vma_node_has_offset(&bo->base.vma_node))
    unmap_mapping_range(bdev->dev_mapping, static_cast<loff_t>(drm_vma_node_offset_addr(&bo->base.vma_node)),
                        static_cast<loff_t>(bo->base.size), 1);
  ttm_mem_io_free(bdev, bo->resource);
}

// Entered with lru_lock held. -EBUSY tells the caller that it is still held, and any other result
// that it was dropped, so a late -EBUSY is returned as -ENOSPC.
int ttm_bo_swapout(ttm_buffer_object* bo, ttm_operation_ctx* ctx, gfp_t gfp_flags) {
  bool locked;
  int ret;
  if (bo->pin_count) return -EBUSY;
  if (!ttm_bo_evict_swapout_allowable(bo, ctx, &kSysPlace, &locked, nullptr)) return -EBUSY;
  // The reference is taken last in the chain, so when an earlier test rejects the buffer only the
  // lock has to be undone.
  if (!bo->ttm || !ttm_tt_is_populated(bo->ttm) || (bo->ttm->page_flags & TTM_TT_FLAG_EXTERNAL) ||
      (bo->ttm->page_flags & TTM_TT_FLAG_SWAPPED) || !ttm_bo_get_unless_zero(bo)) {
    if (locked) dma_resv_unlock(bo->base.resv);
    return -EBUSY;
  }
  if (bo->deleted) {
    ret = ttm_bo_cleanup_refs(bo, false, false, locked);
    ttm_bo_put(bo);
    return ret == -EBUSY ? -ENOSPC : ret;
  }
  ttm_bo_del_from_lru(bo);
  spin_unlock(&bo->bdev->lru_lock);
  if (bo->resource->mem_type != TTM_PL_SYSTEM) {
    ttm_operation_ctx sys_ctx = {};
    ttm_resource* evict_mem = nullptr;
    ttm_place hop = {};
    ret = ttm_resource_alloc(bo, &kSysPlace, &evict_mem);
    if (ret) goto out;
    // The fresh context keeps this move out of the caller's bytes_moved and makes its waits
    // uninterruptible.
    ret = ttm_bo_handle_move_mem(bo, evict_mem, true, &sys_ctx, &hop);
    if (ret) {
      WARN(ret == -EMULTIHOP, "Unexpected multihop in swaput - likely driver bug.\n");
      ttm_resource_free(bo, &evict_mem);
      goto out;
    }
  }
  // The GPU must be done with the pages before their contents are swapped out.
  ret = ttm_bo_wait_idle(bo, false, false);
  if (ret) goto out;
  ttm_bo_unmap_virtual(bo);
  if (bo->bdev->funcs->swap_notify) bo->bdev->funcs->swap_notify(bo);
  if (ttm_tt_is_populated(bo->ttm)) ret = ttm_tt_swapout(bo->bdev, bo->ttm, gfp_flags);
out:
  // Unlocks without returning the buffer to the LRU, so a swapped-out buffer is not picked again
  // straight away.
  if (locked) dma_resv_unlock(bo->base.resv);
  ttm_bo_put(bo);
  return ret == -EBUSY ? -ENOSPC : ret;
}

}  // namespace orv
