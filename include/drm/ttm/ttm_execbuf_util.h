// Reserving a list of buffer objects under one wound/wait ticket, releasing
// it, and fencing it after a submission.
#pragma once

#include "include/drm/ttm/ttm_bo.h"

namespace orv {

struct ttm_validate_buffer {
  list_head head;
  ttm_buffer_object* bo;
  u32 num_shared;  // shared slots to reserve; 0: the buffer gets the exclusive fence
};

// 0 with every buffer reserved, or an error with none reserved.
[[nodiscard]] int ttm_eu_reserve_buffers(ww_acquire_ctx* ticket, list_head* list, bool intr, list_head* dups);
void ttm_eu_backoff_reservation(ww_acquire_ctx* ticket, list_head* list);
void ttm_eu_fence_buffer_objects(ww_acquire_ctx* ticket, list_head* list, dma_fence* fence);

}  // namespace orv
