// The buffer-manager hooks the model fuzz targets share: buffer objects in
// plain GTT page arrays of the given caching, moved by handing the new
// place over (nothing is copied), never evicted anywhere.
#pragma once

#include "include/drm/drm_gem.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/drm/ttm/ttm_device.h"
#include "include/drm/ttm/ttm_tt.h"
#include "include/kernel/slab.h"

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

// Dumb buffers: the pitch and the page-rounded size a request asks for.
inline void dumb_size(struct drm_mode_create_dumb* args) {
  args->pitch = args->width * ((args->bpp + 7) / 8);
  args->size = (u64{args->pitch} * args->height + 4095) & ~u64{4095};
}

inline void gem_free(drm_gem_object* obj) { ttm_bo_put(container_of(obj, ttm_buffer_object, base)); }

// A GEM-backed buffer object of `size` bytes in GTT pages of `bdev`, named
// by a new handle of `file`; `destroy` frees it (also when creating fails).
inline int create_gtt_object(ttm_device* bdev, drm_file* file, drm_device* dev, u64 size,
                             const drm_gem_object_funcs* funcs, void (*destroy)(ttm_buffer_object*), u32* handle) {
  auto* bo = static_cast<ttm_buffer_object*>(kzalloc(sizeof(ttm_buffer_object), GFP_KERNEL));
  if (!bo) return -ENOMEM;
  drm_gem_private_object_init(dev, &bo->base, static_cast<size_t>(size));
  bo->base.funcs = funcs;
  ttm_place pl = {0, 0, TTM_PL_TT, 0};
  ttm_placement placement = {1, &pl, 1, &pl};
  int ret = ttm_bo_init(bdev, bo, static_cast<size_t>(size), ttm_bo_type_device, &placement, 0, false, nullptr,
                        nullptr, destroy);
  if (ret) return ret;
  ret = drm_gem_handle_create(file, &bo->base, handle);
  drm_gem_object_put(&bo->base);
  return ret;
}

}  // namespace fuzzgtt
