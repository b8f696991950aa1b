// The buffer-manager hooks the model fuzz targets share: buffer objects in
// plain GTT page arrays of the given caching, moved by handing the new
// place over (nothing is copied), never evicted anywhere.
#pragma once

#include "include/drm/ttm/ttm_bo.h"
#include "include/drm/ttm/ttm_device.h"
#include "include/drm/ttm/ttm_tt.h"

namespace fuzzgtt {

using namespace orv;

template <ttm_caching Caching>
ttm_tt* tt_create(ttm_buffer_object* bo, u32 page_flags) {
  return ttm_tt_alloc_plain(bo, page_flags, Caching);
}
inline void evict_flags(ttm_buffer_object*, ttm_placement* placement) { *placement = {}; }
inline int move(ttm_buffer_object* bo, bool, ttm_operation_ctx*, ttm_resource* new_mem, ttm_place*) {
  ttm_bo_move_null(bo, new_mem);
  return 0;
}
inline int io_mem_reserve(ttm_device*, ttm_resource*) { return 0; }

template <ttm_caching Caching>
inline constexpr ttm_device_funcs funcs = {
    .ttm_tt_create = tt_create<Caching>,
    .ttm_tt_destroy = ttm_tt_free_plain,
    .eviction_valuable = ttm_bo_eviction_valuable,
    .evict_flags = evict_flags,
    .move = move,
    .io_mem_reserve = io_mem_reserve,
};

}  // namespace fuzzgtt
