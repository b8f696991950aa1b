// Reserving a list of buffers under one wound/wait ticket: on contention
// with an older ticket everything taken so far is released, the contended
// buffer is waited for and locked first, and the walk resumes.
#include "include/drm/ttm/ttm_execbuf_util.h"

namespace orv {

namespace {

// Unlocks the entries before `entry`, walking back to the list head.
void ttm_eu_backoff_reservation_reverse(list_head* list, ttm_validate_buffer* entry) {
  for (list_head* pos = entry->head.prev; pos != list; pos = pos->prev)
    dma_resv_unlock(list_entry(pos, ttm_validate_buffer, head)->bo->base.resv);
}

}  // namespace

void ttm_eu_backoff_reservation(ww_acquire_ctx* ticket, list_head* list) {
  if (list_empty(list)) return;
  ttm_validate_buffer* entry;
  list_for_each_entry(entry, list, head) {
    ttm_buffer_object* bo = entry->bo;
    ttm_bo_move_to_lru_tail_unlocked(bo);
    dma_resv_unlock(bo->base.resv);
  }
  if (ticket) ww_acquire_fini(ticket);
}

int ttm_eu_reserve_buffers(ww_acquire_ctx* ticket, list_head* list, bool intr, list_head* dups) {
  if (list_empty(list)) return 0;
  if (ticket) ww_acquire_init(ticket, &reservation_ww_class);
  ttm_validate_buffer* entry;
  list_for_each_entry(entry, list, head) {
    ttm_buffer_object* bo = entry->bo;
    int ret = ttm_bo_reserve(bo, intr, ticket == nullptr, ticket);
    if (ret == -EALREADY && dups) {
      // The same buffer twice: the later entry goes to the duplicates.
      ttm_validate_buffer* safe = list_prev_entry(entry, head);
      list_del(&entry->head);
      list_add(&entry->head, dups);
      entry = safe;
      continue;
    }
    bool locked = false;
    if (!ret) {
      if (!entry->num_shared) continue;
      ret = dma_resv_reserve_shared(bo->base.resv, entry->num_shared);
      if (!ret) continue;
      locked = true;
    }
    // Release everything taken so far, this entry's own lock included.
    ttm_eu_backoff_reservation_reverse(list, entry);
    if (locked) dma_resv_unlock(bo->base.resv);
    if (ret == -EDEADLK) {
      // The slow path: wait for the older ticket's buffer, then take it first.
      ret = ttm_bo_reserve(bo, intr, false, ticket);
      if (!ret && entry->num_shared) {
        ret = dma_resv_reserve_shared(bo->base.resv, entry->num_shared);
        if (ret) dma_resv_unlock(bo->base.resv);
      }
    }
    if (ret) {
      if (ticket) ww_acquire_fini(ticket);
      return ret;
    }
    // Move the slow-path entry to the head: the walk continues with the
    // entries after it, and those before it are reserved again in turn.
    list_del(&entry->head);
    list_add(&entry->head, list);
  }
  return 0;
}

void ttm_eu_fence_buffer_objects(ww_acquire_ctx* ticket, list_head* list, dma_fence* fence) {
  if (list_empty(list)) return;
  ttm_validate_buffer* entry;
  list_for_each_entry(entry, list, head) {
    ttm_buffer_object* bo = entry->bo;
    if (entry->num_shared)
      dma_resv_add_shared_fence(bo->base.resv, fence);
    else
      dma_resv_add_excl_fence(bo->base.resv, fence);
    ttm_bo_move_to_lru_tail_unlocked(bo);
    dma_resv_unlock(bo->base.resv);
  }
  if (ticket) ww_acquire_fini(ticket);
}

}  // namespace orv
