/*
 * Serves GEM operations for objects that are embedded in TTM buffer objects. Apart from the
 * dumb-offset lookup, the functions step from the GEM object out to the buffer object around it
 * and work on that. Kernel mapping and unmapping hold the object's reservation lock for the whole
 * TTM call.
 */
#include "include/drm/drm_gem_ttm_helper.h"

#include "include/drm/drm_gem.h"
#include "include/drm/drm_print.h"
#include "include/drm/ttm/ttm_bo.h"
#include "include/kernel/dma-resv.h"

namespace orv {

namespace {

// Valid only for a GEM object that is the base member of a ttm_buffer_object; nothing checks this.
ttm_buffer_object* to_bo(drm_gem_object* gem) { return container_of(gem, ttm_buffer_object, base); }

// Placement bits by number, for printing.
constexpr const char* kPlacementNames[23] = {
    "system", "tt",     "vram",     "priv",   nullptr,  nullptr, nullptr, nullptr,
    nullptr,  nullptr,  nullptr,    nullptr,  nullptr,  nullptr, nullptr, nullptr,
    "cached", "uncached", "wc",     "contig", nullptr,  "pinned", "topdown",
};

}  // namespace

int drm_gem_ttm_vmap(drm_gem_object* gem, dma_buf_map* map) {
  ttm_buffer_object* bo = to_bo(gem);
  // Without an acquire context this lock simply waits and cannot fail, so its result is not looked
  // at.
  dma_resv_lock(gem->resv, nullptr);
  const int ret = ttm_bo_vmap(bo, map);
  dma_resv_unlock(gem->resv);
  return ret;
}

void drm_gem_ttm_vunmap(drm_gem_object* gem, dma_buf_map* map) {
  ttm_buffer_object* bo = to_bo(gem);
  dma_resv_lock(gem->resv, nullptr);
  ttm_bo_vunmap(bo, map);
  dma_resv_unlock(gem->resv);
}

int drm_gem_ttm_mmap(drm_gem_object* gem, vm_area_struct* vma) {
  const int ret = ttm_bo_mmap_obj(vma, to_bo(gem));
  if (ret < 0) return ret;
  // The mapping holds a buffer-object reference instead of the GEM one.
  drm_gem_object_put(gem);
  return 0;
}

void drm_gem_ttm_print_info(drm_printer* p, unsigned int indent, const drm_gem_object* gem) {
  // The precision cuts this string: indent 2 prints two tabs, and 6 or more shows the X.
  static constexpr char kTabs[] = "\t\t\t\t\tX";
  const int n = static_cast<int>(indent);
  const ttm_buffer_object* bo = container_of(const_cast<drm_gem_object*>(gem), ttm_buffer_object, base);
  drm_printer_printf(p, "%.*splacement=", n, kTabs);
  drm_print_bits(p, bo->resource ? bo->resource->placement : 0, kPlacementNames, 23);
  drm_printer_printf(p, "\n");
  if (bo->resource && bo->resource->bus.is_iomem)
    drm_printer_printf(p, "%.*sbus.offset=%lx\n", n, kTabs, static_cast<unsigned long>(bo->resource->bus.offset));
}

int drm_gem_ttm_dumb_map_offset(drm_file* file, drm_device*, u32 handle, u64* offset) {
  drm_gem_object* gem = drm_gem_object_lookup(file, handle);
  if (!gem) return -ENOENT;
  *offset = drm_vma_node_offset_addr(&gem->vma_node);
  // Drops the lookup's reference, after the last use of gem.
  drm_gem_object_put(gem);
  return 0;
}

}  // namespace orv
