// GEM operations of objects that are the GEM half of a TTM buffer object.
#pragma once

#include "include/kernel/dma-buf-map.h"
#include "include/kernel/types.h"

namespace orv {

struct drm_device;
struct drm_file;
struct drm_gem_object;
struct drm_printer;
struct vm_area_struct;

[[nodiscard]] int drm_gem_ttm_vmap(drm_gem_object* gem, dma_buf_map* map);
void drm_gem_ttm_vunmap(drm_gem_object* gem, dma_buf_map* map);
[[nodiscard]] int drm_gem_ttm_mmap(drm_gem_object* gem, vm_area_struct* vma);
void drm_gem_ttm_print_info(drm_printer* p, unsigned int indent, const drm_gem_object* gem);
[[nodiscard]] int drm_gem_ttm_dumb_map_offset(drm_file* file, drm_device* dev, u32 handle, u64* offset);

}  // namespace orv
